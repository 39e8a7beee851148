/*
 * Answers a screen reader's questions about the text box by translating between two ways of
 * counting: the shown text, where a line end is one character, and the stored value, where a CR LF
 * pair takes two. Offsets that come in are mapped to the value where the view needs them, and its
 * answers are mapped back. No state is kept here; selection, caret and line tables live in the
 * view. The queries at, before and after an offset share one function that finds the unit around
 * it.
 */
#include "ui/document_view_accessible.h"

#include "ui/document_view.h"

#include <QTextBoundaryFinder>
#include <algorithm>

DocumentViewAccessible::DocumentViewAccessible(DocumentView* view)
    : QAccessibleWidget(view, QAccessible::EditableText)
{
}

// The constructor takes only a DocumentView, which is what makes the unchecked cast valid.
DocumentView* DocumentViewAccessible::view() const { return static_cast<DocumentView*>(widget()); }

void* DocumentViewAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast must name the interface: with two base classes the text part has its own address in
    // the object, and a void pointer can't be adjusted later.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State DocumentViewAccessible::state() const
{
    // The constructor gives the role of an editable text, so it is the state that tells a client
    // the text can be selected but not changed.
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.multiLine = true;
    s.editable = false;
    s.selectableText = true;
    return s;
}

QString DocumentViewAccessible::text(QAccessible::Text t) const
{
    // The content is reached through the text interface: a value of megabytes, copied on every
    // question about the box, would be the one answer that is not lazy.
    if (t == QAccessible::Value)
        return {};
    return QAccessibleWidget::text(t);
}

void DocumentViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    const DocumentView* v = view();
    // An empty selection counts as none, in step with selectionCount, and both offsets stay 0.
    if (selectionIndex != 0 || v->selectionLength() == 0)
        return;
    *startOffset = int(v->shownOffset(v->selectionStart()));
    *endOffset = int(v->shownOffset(v->selectionStart() + v->selectionLength()));
}

int DocumentViewAccessible::selectionCount() const { return view()->selectionLength() > 0 ? 1 : 0; }

void DocumentViewAccessible::addSelection(int startOffset, int endOffset)
{
    // The view holds one range, so adding a selection replaces the present one.
    setSelection(0, startOffset, endOffset);
}

void DocumentViewAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        view()->setSelection(0, 0);
}

void DocumentViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    // The ends may come in either order. The length is taken after mapping: in "abc\r\ndef", shown
    // 2 to 5 is value 2 to 6, so 4 characters are selected, not 3.
    const qsizetype from = view()->valueOffset(std::min(startOffset, endOffset));
    const qsizetype to = view()->valueOffset(std::max(startOffset, endOffset));
    view()->setSelection(from, to - from);
}

int DocumentViewAccessible::cursorPosition() const
{
    return int(view()->shownOffset(view()->caretPosition()));
}

void DocumentViewAccessible::setCursorPosition(int position)
{
    const qsizetype at = view()->valueOffset(position);
    view()->setCaretPosition(at);
    view()->scrollToOffset(at);
}

QString DocumentViewAccessible::text(int startOffset, int endOffset) const
{
    return view()->shownText(startOffset, endOffset);
}

int DocumentViewAccessible::characterCount() const { return int(view()->shownLength()); }

// Works in value offsets and maps the result back at the end. A start of -1 means there is no such
// unit, which the callers test for.
std::pair<int, int> DocumentViewAccessible::unitAt(int offset, QAccessible::TextBoundaryType type) const
{
    const DocumentView* v = view();
    const int count = characterCount();
    if (type == QAccessible::NoBoundary)
        return {0, count};
    // The caret may stand after the last character, so the end is a valid offset except for a
    // character, as none is there.
    if (offset < 0 || offset > count || (offset == count && type == QAccessible::CharBoundary))
        return {-1, -1};
    // Without this, the step back from the end below would give -1.
    if (count == 0)
        return {0, 0};
    // After a closing line end the caret stands on the empty line the box shows there;
    // otherwise the end belongs to the last unit.
    if (offset == count && v->lineCount() > 1 && v->lineStart(v->lineCount() - 1) == v->textLength())
        return {count, count};
    const int at = offset == count ? count - 1 : offset;
    const qsizetype value = v->valueOffset(at);
    const qsizetype line = v->lineAt(value);
    // lineEnd stops before the line end, so an offset there that still belongs to this line is on
    // the break itself. In "ab\r\ncd", shown offset 2 is such a one.
    const bool onBreak = value >= v->lineEnd(line) && line + 1 < v->lineCount();
    auto shown = [v](qsizetype valueOffset) { return int(v->shownOffset(valueOffset)); };
    // A line or paragraph takes its line end with it, as Qt's text boxes hand them over.
    auto withBreak = [&](qsizetype l, qsizetype end) {
        // The break adds one shown character, but only if the row reaches the end of its line, the
        // text breaks there and another line follows. In "ab\r\ncd" the first line ends at 3
        // instead of 2, the last stays at 5.
        return v->lineEndsParagraph(l) && end == v->lineEnd(l) && l + 1 < v->lineCount() ? shown(end) + 1
                                                                                         : shown(end);
    };

    switch (type) {
    case QAccessible::CharBoundary: return {at, at + 1};
    case QAccessible::LineBoundary: {
        // A break belongs to the last wrapped row of its line, so the row is looked up at the end
        // of the line's text.
        if (onBreak && v->lineStart(line) != v->lineEnd(line)) {
            const DocumentView::Range row = v->rowAt(v->lineEnd(line));
            return {shown(row.start), withBreak(line, row.end)};
        }
        const DocumentView::Range row = v->rowAt(value);
        return {shown(row.start), withBreak(line, row.end)};
    }
    case QAccessible::ParagraphBoundary: {
        qsizetype first = line, last = line;
        // A very long paragraph is stored as several lines, so this walks out to its first and
        // last piece. The second loop needs no bound because the last line ends with the text.
        while (first > 0 && !v->lineEndsParagraph(first - 1))
            --first;
        while (!v->lineEndsParagraph(last))
            ++last;
        return {shown(v->lineStart(first)), withBreak(last, v->lineEnd(last))};
    }
    case QAccessible::WordBoundary:
    case QAccessible::SentenceBoundary: {
        // The piece searched below leaves out the break, so the break is a unit of its own.
        if (onBreak)
            return {at, at + 1};
        // Within the stored line, which is never longer than a few thousand characters.
        const qsizetype start = v->lineStart(line);
        const QString piece = v->textPart(start, v->lineEnd(line) - start);
        QTextBoundaryFinder finder(type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                                     : QTextBoundaryFinder::Sentence,
                                   piece);
        const qsizetype pos = value - start;
        finder.setPosition(pos);
        // A position on a boundary starts its own unit. The finder is set back before looking
        // ahead, as the search for the start may have moved it. For words in "one two", position 5
        // gives 4 to 7 and position 3 gives the space, 3 to 4.
        qsizetype from = finder.isAtBoundary() ? pos : finder.toPreviousBoundary();
        finder.setPosition(pos);
        qsizetype to = finder.toNextBoundary();
        // The finder returns -1 when it has no boundary that way; the edge of the piece then
        // stands in.
        if (from < 0)
            from = 0;
        if (to < 0)
            to = piece.size();
        return {shown(start + from), shown(start + to)};
    }
    case QAccessible::NoBoundary: break;
    }
    return {0, count};
}

QString DocumentViewAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int* startOffset, int* endOffset) const
{
    const auto [start, end] = unitAt(offset, boundaryType);
    *startOffset = start;
    *endOffset = end;
    return start < 0 ? QString() : text(start, end);
}

QString DocumentViewAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                                 int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = -1;
    if (boundaryType == QAccessible::NoBoundary || offset <= 0 || offset > characterCount())
        return {};
    // The unit wanted holds the character just before this unit's start: for words in "one two",
    // offset 5 leads to 4, then to the space at 3. Characters skip the lookup, which would fail at
    // the end of the text although a character precedes it.
    const int at = boundaryType == QAccessible::CharBoundary ? offset : unitAt(offset, boundaryType).first;
    if (at <= 0)
        return {};
    return textAtOffset(at - 1, boundaryType, startOffset, endOffset);
}

QString DocumentViewAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                                int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = -1;
    const int count = characterCount();
    if (boundaryType == QAccessible::NoBoundary || offset < 0 || offset >= count)
        return {};
    // A unit's end is the first offset of the next one, so asking there gives the following unit.
    const int end = unitAt(offset, boundaryType).second;
    if (end < 0 || end >= count)
        return {};
    return textAtOffset(end, boundaryType, startOffset, endOffset);
}

QRect DocumentViewAccessible::characterRect(int offset) const
{
    if (offset < 0 || offset > characterCount())
        return {};
    // The view answers in viewport coordinates, while clients use the screen's. An empty box means
    // the character is not on screen and must not be given a place there.
    const QRect r = view()->characterRect(view()->valueOffset(offset));
    if (r.isEmpty())
        return {};
    return QRect(view()->viewport()->mapToGlobal(r.topLeft()), r.size());
}

int DocumentViewAccessible::offsetAtPoint(const QPoint& point) const
{
    const qsizetype at = view()->offsetAt(view()->viewport()->mapFromGlobal(point));
    // -1 means no text under the point and must not be mapped as if it were an offset.
    return at < 0 ? -1 : int(view()->shownOffset(at));
}

// Only the start counts: a long substring may still run off the screen.
void DocumentViewAccessible::scrollToSubstring(int startIndex, int)
{
    view()->scrollToOffset(view()->valueOffset(startIndex));
}

QString DocumentViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    // One run: the whole text has the box's font and colour.
    const int count = characterCount();
    if (offset < 0 || offset > count) {
        *startOffset = *endOffset = -1;
        return {};
    }
    *startOffset = 0;
    *endOffset = count;
    const QFont f = view()->font();
    return QStringLiteral("font-family:\"%1\";font-size:%2pt;font-weight:%3;color:%4;")
        .arg(f.family())
        .arg(f.pointSizeF())
        .arg(f.bold() ? 700 : 400)
        .arg(view()->palette().color(QPalette::Text).name());
}

QAccessibleInterface* documentViewAccessibleFactory(const QString& className, QObject* object)
{
    // Null leaves the object to Qt's other factories; an interface returned here passes to Qt,
    // which keeps and deletes it.
    if (className == QLatin1String("DocumentView") && object && object->isWidgetType())
        if (auto* v = qobject_cast<DocumentView*>(object))
            return new DocumentViewAccessible(v);
    return nullptr;
}
