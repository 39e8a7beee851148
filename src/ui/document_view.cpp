/*
 * Shows read-only text in a scrolling viewport and lets the mouse select from it. Text arrives as
 * a string or as undecoded bytes with a decoder, and is split once into a table of stored lines,
 * which the scroll bar counts one by one. Painting, hit testing and character rectangles share one
 * walk that lays out the lines on screen, so they agree on where text stands. Selection, caret and
 * line table hold offsets into the text as given, while assistive tools get offsets in which a CR
 * LF pair is one character. Replacing the text rebuilds the table first, then resets selection,
 * caret and scrolling, then tells listeners.
 */
#include "ui/document_view.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <climits>

namespace {
// Blank pixels left on both sides and above the first row. A viewport 300 wide lays its text out
// at 292, and mouse positions have the left margin taken off before a hit test.
constexpr int kMargin = 4;
// Lines longer than this are shown in pieces, so no repaint ever lays out megabytes at once.
constexpr qsizetype kLongestShownLine = 4096;
} // namespace

DocumentView::DocumentView(QWidget* parent) : QAbstractScrollArea(parent)
{
    // With the bar always there, a change of text cannot alter the viewport's width and so the
    // wrapping.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setCursor(Qt::ArrowCursor);
    // Leaves one empty stored line, so the line table is not empty even before a caller sets a
    // text.
    setText(QString());
}

QString DocumentView::text() const
{
    // Equal sizes mean the bytes are already decoded, so the whole text is decoded at the first
    // call and kept. This rests on the decoder giving one UTF-16 unit for each byte, as do the
    // line offsets, which serve for bytes and text alike.
    if (m_decode && m_text.size() != m_bytes.size())
        m_text = m_decode(m_bytes);
    return m_text;
}

// Until text() has decoded everything, this decodes just the slice asked for, so painting a screen
// costs a screen's worth of decoding. The decoder must therefore work from any starting byte.
QString DocumentView::textPart(qsizetype start, qsizetype length) const
{
    if (!m_decode || m_text.size() == m_bytes.size())
        return m_text.mid(start, length);
    // The start is bounded first, so that the room left for the length cannot be negative.
    start = std::clamp<qsizetype>(start, 0, m_bytes.size());
    length = std::clamp<qsizetype>(length, 0, m_bytes.size() - start);
    return m_decode(QByteArrayView(m_bytes).sliced(start, length));
}

// Finds the breaks itself: CR LF, a lone CR and a lone LF each end a line. For "a\r\nb" the lines
// are 0 to 1 and 3 to 4, with one pair recorded at 1.
void DocumentView::setText(const QString& text)
{
    // What a screen reader hears was removed; built only while one listens.
    const QString oldShown = QAccessible::isActive() ? shownText(0, shownLength()) : QString();
    m_text = text;
    m_bytes = QByteArray();
    m_decode = nullptr;
    m_lineStarts.clear();
    m_lineEnds.clear();
    m_pairs.clear();
    m_crs = 0;
    const QChar* s = m_text.constData();
    const qsizetype n = m_text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c != u'\r' && c != u'\n') {
            // The cut comes when one more character follows a full piece, so a line of exactly
            // 4096 stays whole. The piece ends where the next starts, with no gap, which is how
            // lineEndsParagraph() knows it from a real break.
            if (i - start == kLongestShownLine) {
                m_lineStarts.push_back(start);
                m_lineEnds.push_back(i);
                start = i;
            }
            continue;
        }
        m_lineStarts.push_back(start);
        m_lineEnds.push_back(i);
        if (c == u'\r') {
            // Counts lone carriage returns as well as paired ones: shownText() has to replace
            // both, though only pairs make the shown text shorter.
            ++m_crs;
            if (i + 1 < n && s[i + 1] == u'\n') {
                m_pairs.push_back(i);
                // Steps over the LF, which would otherwise end a second, empty line.
                ++i;
            }
        }
        start = i + 1;
    }
    // A text box always shows at least one (possibly empty) line after the last break.
    m_lineStarts.push_back(start);
    m_lineEnds.push_back(n);
    textReplaced(oldShown);
}

// Takes the breaks from the caller instead of scanning: the offset of the CR of each CR LF pair,
// in ascending order, since the offset conversions search them by halves. The vector is moved
// from.
void DocumentView::setText(const QString& text, std::vector<qsizetype>&& lineBreaks)
{
    const QString oldShown = QAccessible::isActive() ? shownText(0, shownLength()) : QString();
    m_text = text;
    m_bytes = QByteArray();
    m_decode = nullptr;
    setLines(std::move(lineBreaks));
    textReplaced(oldShown);
}

void DocumentView::setText(QByteArray bytes, std::vector<qsizetype>&& lineBreaks, Decoder decode)
{
    // Taken before the members change, because the old shown text is built from the old content
    // and the old pairs.
    const QString oldShown = QAccessible::isActive() ? shownText(0, shownLength()) : QString();
    m_text = QString();
    m_bytes = std::move(bytes);
    m_decode = decode;
    // Comes after the new content is in place, as the last line is measured against the text's
    // length.
    setLines(std::move(lineBreaks));
    textReplaced(oldShown);
}

void DocumentView::setLines(std::vector<qsizetype>&& lineBreaks)
{
    m_lineStarts.clear();
    m_lineEnds.clear();
    m_lineStarts.reserve(lineBreaks.size() + 1);
    m_lineEnds.reserve(lineBreaks.size() + 1);
    // The argument is empty from here on, which is why the sizes are reserved above and the loop
    // reads the member.
    m_pairs = std::move(lineBreaks);
    m_crs = qsizetype(m_pairs.size());
    // The lines between the breaks, each cut where a line of the scan above is cut.
    qsizetype start = 0;
    for (const qsizetype pair : m_pairs) {
        addLine(start, pair);
        // Two characters on, past the CR and its LF.
        start = pair + 2;
    }
    addLine(start, textLength());
}

// Stores one line, in pieces if it is long: 0 to 10000 becomes 0 to 4096, 4096 to 8192 and 8192 to
// 10000. An empty range still stores one empty line.
void DocumentView::addLine(qsizetype start, qsizetype end)
{
    while (end - start > kLongestShownLine) {
        m_lineStarts.push_back(start);
        m_lineEnds.push_back(start + kLongestShownLine);
        start += kLongestShownLine;
    }
    m_lineStarts.push_back(start);
    m_lineEnds.push_back(end);
}

// The common end of the three setText() overloads. Selection and caret are cleared directly, not
// through their setters, which would report offsets of the new text for a selection made in the
// old one. The signal comes last, when the view is consistent again.
void DocumentView::textReplaced(const QString& oldShown)
{
    const bool hadSelection = m_selLength > 0;
    m_selStart = 0;
    m_selLength = 0;
    m_caret = 0;
    m_anchor = 0;
    m_dragging = false;
    m_dragScroll.stop();
    updateScrollRange();
    verticalScrollBar()->setValue(0);
    viewport()->update();
    if (QAccessible::isActive())
        notifyTextReplaced(oldShown);
    if (hadSelection)
        emit selectionChanged();
}

void DocumentView::notifyTextReplaced(const QString& oldShown)
{
    // The events Qt's own text boxes send: an insertion into an empty box, a removal that
    // empties it, an update for a replacement.
    const QString newShown = shownText(0, shownLength());
    if (oldShown.isEmpty() && newShown.isEmpty())
        return;
    if (oldShown.isEmpty()) {
        QAccessibleTextInsertEvent e(this, 0, newShown);
        QAccessible::updateAccessibility(&e);
    } else if (newShown.isEmpty()) {
        QAccessibleTextRemoveEvent e(this, 0, oldShown);
        QAccessible::updateAccessibility(&e);
    } else {
        QAccessibleTextUpdateEvent e(this, 0, oldShown, newShown);
        QAccessible::updateAccessibility(&e);
    }
    QAccessibleTextCursorEvent caret(this, 0);
    QAccessible::updateAccessibility(&caret);
}

void DocumentView::setSelection(qsizetype start, qsizetype length)
{
    start = std::clamp<qsizetype>(start, 0, textLength());
    length = std::clamp<qsizetype>(length, 0, textLength() - start);
    // An unchanged selection returns without touching the caret, so a caller that needs the caret
    // somewhere must set it itself, as selectTo() does.
    if (start == m_selStart && length == m_selLength)
        return;
    m_selStart = start;
    m_selLength = length;
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextSelectionEvent e(this, int(shownOffset(start)), int(shownOffset(start + length)));
        e.setCursorPosition(int(shownOffset(start + length)));
        QAccessible::updateAccessibility(&e);
    }
    // A selection with any length puts the caret at its end; an empty one leaves the caret alone.
    if (length > 0)
        setCaretPosition(start + length);
    emit selectionChanged();
}

void DocumentView::setCaretPosition(qsizetype offset)
{
    offset = std::clamp<qsizetype>(offset, 0, textLength());
    if (offset == m_caret)
        return;
    m_caret = offset;
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent e(this, int(shownOffset(offset)));
        QAccessible::updateAccessibility(&e);
    }
}

qsizetype DocumentView::shownOffset(qsizetype valueOffset) const
{
    // Each CR LF pair before the offset is one character fewer; an offset on the LF of a pair
    // falls on its '\n'.
    valueOffset = std::clamp<qsizetype>(valueOffset, 0, textLength());
    // Counts the pairs whose CR lies strictly before the offset. In "a\r\nb\r\nc" the pairs are at
    // 1 and 4, so the b at 3 has one before it and is shown at 2.
    const auto before = std::lower_bound(m_pairs.begin(), m_pairs.end(), valueOffset) - m_pairs.begin();
    return valueOffset - before;
}

// The inverse of shownOffset(), for offsets that do not fall on the LF of a pair. With pairs at 1
// and 4, shown offset 2 has one pair before it and gives 3, while shown offset 1, the '\n' itself,
// gives the CR at 1.
qsizetype DocumentView::valueOffset(qsizetype shownOffset) const
{
    // Pair i shows its '\n' at m_pairs[i] - i, which grows with i.
    shownOffset = std::clamp<qsizetype>(shownOffset, 0, shownLength());
    qsizetype lo = 0, hi = qsizetype(m_pairs.size());
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (m_pairs[size_t(mid)] - mid < shownOffset)
            lo = mid + 1;
        else
            hi = mid;
    }
    return shownOffset + lo;
}

// Turns a range of shown offsets into text with '\n' for line breaks. Neither end can fall between
// a CR and its LF, because valueOffset() does not return the LF of a pair. An end before the start
// gives an empty text.
QString DocumentView::shownText(qsizetype shownStart, qsizetype shownEnd) const
{
    const qsizetype from = valueOffset(shownStart);
    const qsizetype to = valueOffset(std::max(shownStart, shownEnd));
    QString range = textPart(from, to - from);
    if (m_crs == 0)
        return range;
    // Whole runs between carriage returns at a time: a copy of megabytes stays a few copies.
    QString out;
    out.reserve(to - from);
    const QStringView text(range);
    const qsizetype end = text.size();
    qsizetype i = 0;
    while (i < end) {
        qsizetype cr = text.indexOf(u'\r', i);
        if (cr < 0)
            cr = end;
        out += text.mid(i, cr - i);
        if (cr == end)
            break;
        out += u'\n';
        i = cr + 1;
        // The LF of a pair is swallowed, since its '\n' has just been written for the CR.
        if (i < end && text[i] == u'\n')
            ++i;
    }
    return out;
}

QString DocumentView::selectedText() const
{
    // Passing through shown offsets moves an edge that lies between CR and LF back to before the
    // CR, so half a pair is not copied.
    return shownText(shownOffset(m_selStart), shownOffset(m_selStart + m_selLength));
}

// A real break leaves at least one character between this line's end and the next line's start; a
// piece of a long line leaves none. The last line counts as an end.
bool DocumentView::lineEndsParagraph(qsizetype line) const
{
    return line + 1 >= lineCount() || m_lineEnds[size_t(line)] != m_lineStarts[size_t(line + 1)];
}

qreal DocumentView::layoutWidth() const { return viewport()->width() - 2 * kMargin; }

namespace {
QTextOption wrapOption()
{
    QTextOption option;
    // Breaks inside a word too wide for the view, as there is no horizontal scroll bar to reach
    // the rest. rowAt() and walkScreen() share this option so that their rows break alike.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}
} // namespace

// Finds the wrapped row that holds an offset by laying out its stored line again, on screen or
// not. An empty line, or a view with no width, gives the whole line as one row.
DocumentView::Range DocumentView::rowAt(qsizetype valueOffset) const
{
    const qsizetype i = lineAt(valueOffset);
    const qsizetype start = lineStart(i), end = lineEnd(i);
    const qreal width = layoutWidth();
    if (start == end || width <= 0)
        return {start, end};
    QTextLayout layout(line(i), font());
    layout.setTextOption(wrapOption());
    layout.beginLayout();
    // An offset on the break characters belongs to the line before them, so it is drawn back to
    // that line's end.
    const qsizetype at = std::min(valueOffset, end) - start;
    Range row{start, end};
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        l.setLineWidth(width);
        // An offset where two rows meet belongs to the later row. The last row also takes the
        // line's end, which has no row after it.
        if (at < l.textStart() + l.textLength() || l.textStart() + l.textLength() >= end - start) {
            row = {start + l.textStart(), start + l.textStart() + l.textLength()};
            break;
        }
    }
    layout.endLayout();
    return row;
}

// Lays out the stored lines from the top of the view down and hands each to the visitor with its
// top edge, until the visitor returns false or the view is full. An empty line comes with a null
// layout, and a layout lives only for the length of the call.
void DocumentView::walkScreen(const std::function<bool(qsizetype, const QTextLayout*, qreal)>& visit) const
{
    // Painting draws what this lays out, so what it reports is where the text is drawn.
    const qreal width = layoutWidth();
    const int bottom = viewport()->height();
    const QFontMetrics fm(font());
    qreal y = kMargin;
    for (qsizetype i = firstVisibleLine(); i < lineCount() && y < bottom; ++i) {
        if (lineStart(i) == lineEnd(i)) {
            if (!visit(i, nullptr, y))
                return;
            y += fm.lineSpacing();
            continue;
        }
        QTextLayout layout(line(i), font());
        layout.setTextOption(wrapOption());
        layout.beginLayout();
        const qreal top = y;
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            l.setLineWidth(width);
            // Rows are placed relative to the line's own top, so visitors add that top to get
            // viewport positions.
            l.setPosition(QPointF(0, y - top));
            y += l.height();
            // Stops a long line soon after it leaves the view. Its layout then holds fewer rows
            // than the line needs, which visitors have to allow for.
            if (y > bottom + fm.lineSpacing())
                break;
        }
        layout.endLayout();
        if (!visit(i, &layout, top))
            return;
    }
}

// Gives the character's rectangle in viewport coordinates, or a null one when its line is above
// the view or its row was not reached or starts below it.
QRect DocumentView::characterRect(qsizetype valueOffset) const
{
    const qsizetype target = lineAt(valueOffset);
    if (target < firstVisibleLine())
        return {};
    QRect found;
    const int bottom = viewport()->height();
    walkScreen([&](qsizetype i, const QTextLayout* layout, qreal top) {
        if (i < target)
            return true;
        const QFontMetrics fm(font());
        const qsizetype at = std::min(valueOffset, lineEnd(i)) - lineStart(i);
        if (!layout) {
            found = QRect(kMargin, int(top), fm.averageCharWidth(), fm.lineSpacing());
        } else {
            QTextLine l = layout->lineForTextPosition(int(at));
            // The end of the line stands on its last row, if that row was laid out at all.
            if (!l.isValid() && layout->lineCount() > 0) {
                const QTextLine last = layout->lineAt(layout->lineCount() - 1);
                if (last.textStart() + last.textLength() >= at)
                    l = last;
            }
            if (l.isValid()) {
                const qreal x = l.cursorToX(int(at));
                // The width runs to the next cursor position; at the line's end, where no
                // character follows, an average width stands in. The minimum of 1 below keeps the
                // rectangle from vanishing where the next position is not further right.
                const qreal next =
                    at < lineEnd(i) - lineStart(i) ? l.cursorToX(int(at + 1)) : x + fm.averageCharWidth();
                found = QRectF(kMargin + x, top + l.y(), std::max<qreal>(1, next - x), l.height())
                            .toAlignedRect();
            }
        }
        if (found.top() >= bottom)
            found = QRect();
        return false;
    });
    return found;
}

// Answers for the row that vertically contains the point, or -1 if none does. The horizontal
// position is not tested, so a point beside a row gives that row's nearest offset. offsetNear() is
// the variant that always finds one.
qsizetype DocumentView::offsetAt(const QPoint& p) const
{
    qsizetype found = -1;
    walkScreen([&](qsizetype i, const QTextLayout* layout, qreal top) {
        if (!layout) {
            if (p.y() >= top && p.y() < top + QFontMetrics(font()).lineSpacing())
                found = lineStart(i);
            return found < 0;
        }
        for (int k = 0; k < layout->lineCount(); ++k) {
            const QTextLine l = layout->lineAt(k);
            if (p.y() >= top + l.y() && p.y() < top + l.y() + l.height()) {
                found = lineStart(i) + l.xToCursor(p.x() - kMargin);
                return false;
            }
        }
        return true;
    });
    return found;
}

qsizetype DocumentView::lineAt(qsizetype offset) const
{
    // The last line starting at or before the offset; a line end belongs to its line.
    const auto it = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), offset);
    return std::max<qsizetype>(0, qsizetype(it - m_lineStarts.begin()) - 1);
}

void DocumentView::scrollToOffset(qsizetype offset)
{
    const qsizetype line = lineAt(offset);
    QScrollBar* bar = verticalScrollBar();
    const int rows = std::max(1, bar->pageStep());
    // A line already on screen stays where it is; otherwise it comes in with a little of what
    // leads up to it above.
    if (line >= bar->value() && line < bar->value() + rows - 1)
        return;
    bar->setValue(int(std::min<qsizetype>(std::max<qsizetype>(0, line - rows / 3), INT_MAX)));
}

void DocumentView::scrollToLine(qsizetype line)
{
    verticalScrollBar()->setValue(int(std::clamp<qsizetype>(line, 0, INT_MAX)));
}

// The index is not checked and must lie between 0 and lineCount() - 1. The break characters are
// not part of the result.
QString DocumentView::line(qsizetype i) const
{
    return textPart(m_lineStarts[size_t(i)], m_lineEnds[size_t(i)] - m_lineStarts[size_t(i)]);
}

QString DocumentView::toPlainText() const
{
    QString out = text();
    // Pairs go first; replacing lone carriage returns before them would turn each pair into two
    // line breaks.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(u'\r', u'\n');
    return out;
}

// The bar's value is an index into the stored lines, not a count of wrapped rows or pixels.
int DocumentView::firstVisibleLine() const { return verticalScrollBar()->value(); }

// Has to run again whenever the line table, the viewport's height or the font changes. A viewport
// 308 high with a line spacing of 15 gives a page step of (308 - 8) / 15 = 20.
void DocumentView::updateScrollRange()
{
    // Scrolling stops where the last line reaches the top, as a text box scrolled to its end.
    const int lines = int(std::min<qsizetype>(m_lineStarts.size(), INT_MAX));
    const int rowsOnScreen = std::max(1, (viewport()->height() - 2 * kMargin) / fontMetrics().lineSpacing());
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, lines - 1));
    bar->setPageStep(rowsOnScreen);
    bar->setSingleStep(1);
}

void DocumentView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    p.setPen(palette().color(group, QPalette::Text));
    p.setFont(font());
    walkScreen([&](qsizetype i, const QTextLayout* layout, qreal top) {
        if (!layout)
            return true;
        QList<QTextLayout::FormatRange> marked;
        // The part of the selection inside this line, made relative to the line's start for the
        // layout. It is empty when the selection lies elsewhere.
        const qsizetype from = std::max(m_selStart, lineStart(i));
        const qsizetype to = std::min(m_selStart + m_selLength, lineEnd(i));
        if (m_selLength > 0 && from < to) {
            QTextLayout::FormatRange range;
            range.start = int(from - lineStart(i));
            range.length = int(to - from);
            range.format.setBackground(palette().brush(QPalette::Active, QPalette::Highlight));
            range.format.setForeground(palette().brush(QPalette::Active, QPalette::HighlightedText));
            marked << range;
        }
        layout->draw(&p, QPointF(kMargin, top), marked);
        return true;
    });
}

void DocumentView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    updateScrollRange();
}

void DocumentView::keyPressEvent(QKeyEvent* e)
{
    // Read-only: keys only move through the text.
    QScrollBar* bar = verticalScrollBar();
    switch (e->key()) {
    case Qt::Key_Up: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_Down: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case Qt::Key_PageUp: bar->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case Qt::Key_PageDown: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case Qt::Key_Home: bar->triggerAction(QAbstractSlider::SliderToMinimum); break;
    case Qt::Key_End: bar->triggerAction(QAbstractSlider::SliderToMaximum); break;
    default: QAbstractScrollArea::keyPressEvent(e); return;
    }
    e->accept();
}

// Like offsetAt(), but gives an offset for any point, so a drag can leave the text: above the
// first row it is the start of the first visible line, below the last one the end of the last line
// visited.
qsizetype DocumentView::offsetNear(const QPoint& p, bool onCharacter) const
{
    // Between characters, a point on the right half of a letter gives the offset after it; on a
    // character, it gives that letter's own offset, which a double click needs to stay in its
    // word.
    const auto position = onCharacter ? QTextLine::CursorOnCharacter : QTextLine::CursorBetweenCharacters;
    qsizetype found = -1, lastEnd = -1;
    walkScreen([&](qsizetype i, const QTextLayout* layout, qreal top) {
        // Nothing has been visited yet, so this can hold just for the first line, with the point
        // in the margin above it.
        if (lastEnd < 0 && p.y() < top) {
            found = lineStart(i);
            return false;
        }
        if (!layout) {
            if (p.y() < top + QFontMetrics(font()).lineSpacing()) {
                found = lineStart(i);
                return false;
            }
        } else {
            for (int k = 0; k < layout->lineCount(); ++k) {
                const QTextLine l = layout->lineAt(k);
                if (p.y() < top + l.y() + l.height()) {
                    found = lineStart(i) + l.xToCursor(p.x() - kMargin, position);
                    return false;
                }
            }
        }
        lastEnd = lineEnd(i);
        return true;
    });
    if (found >= 0)
        return found;
    return lastEnd >= 0 ? lastEnd : textLength();
}

void DocumentView::selectTo(qsizetype offset)
{
    const qsizetype from = std::min(m_anchor, offset), to = std::max(m_anchor, offset);
    setSelection(from, to - from);
    // setSelection() leaves the caret at the far end, which is wrong for a backward drag: from
    // anchor 10 to offset 4 the selection is 4 to 10, and the caret must end at 4.
    setCaretPosition(offset);
}

void DocumentView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    const qsizetype at = offsetNear(e->position().toPoint());
    // A plain click moves the anchor to the pointer, so selectTo() below makes an empty selection
    // and clears the old one. With Shift the anchor stays, or is taken from the caret when nothing
    // is selected.
    if (!(e->modifiers() & Qt::ShiftModifier))
        m_anchor = at;
    else if (m_selLength == 0)
        m_anchor = m_caret;
    else if (m_anchor != m_selStart && m_anchor != m_selStart + m_selLength)
        m_anchor = m_selStart; // a selection made otherwise (a found word) grows from its start
    selectTo(at);
    m_dragging = true;
    m_dragPoint = e->position().toPoint();
    e->accept();
}

void DocumentView::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_dragging || !(e->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(e);
        return;
    }
    // Kept for the scroll timer, whose ticks carry no pointer position.
    m_dragPoint = e->position().toPoint();
    const bool outside = m_dragPoint.y() < 0 || m_dragPoint.y() >= viewport()->height();
    // A running timer is left alone, since restarting it at each move would put off its next tick.
    if (outside && !m_dragScroll.isActive())
        m_dragScroll.start(50, this);
    else if (!outside)
        m_dragScroll.stop();
    selectTo(offsetNear(m_dragPoint));
    e->accept();
}

void DocumentView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !m_dragging) {
        QAbstractScrollArea::mouseReleaseEvent(e);
        return;
    }
    m_dragging = false;
    m_dragScroll.stop();
    // A click that selected nothing sends no signal.
    if (m_selLength > 0)
        emit selectedByMouse();
    e->accept();
}

void DocumentView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(e);
        return;
    }
    // The word under the pointer, within its stored line (a few thousand characters at most).
    const qsizetype at = offsetNear(e->position().toPoint(), true);
    const qsizetype line = lineAt(at);
    const qsizetype start = lineStart(line);
    const QString piece = this->line(line);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, piece);
    words.setPosition(at - start);
    // At a boundary the pointer is already on the word's first letter, and going back would take
    // in the previous word. In "one two" an offset of 4 stays at 4, while 5 goes back to 4; both
    // end at 7.
    qsizetype from = words.isAtBoundary() ? at - start : words.toPreviousBoundary();
    // Set again because the search backwards has moved the finder.
    words.setPosition(at - start);
    qsizetype to = words.toNextBoundary();
    from = std::max<qsizetype>(0, from);
    // The finder returns -1 when no boundary follows.
    if (to < 0)
        to = piece.size();
    m_anchor = start + from;
    selectTo(start + to);
    // The drag goes on from the word's start, so moving with the button held extends the selection
    // and the release reports it.
    m_dragging = true;
    m_dragPoint = e->position().toPoint();
    e->accept();
}

void DocumentView::timerEvent(QTimerEvent* e)
{
    // Timers other than the drag's belong to the base class.
    if (e->timerId() != m_dragScroll.timerId()) {
        QAbstractScrollArea::timerEvent(e);
        return;
    }
    dragScroll();
}

void DocumentView::dragScroll()
{
    // A line at a time while the pointer stays past an edge with the button held.
    if (!m_dragging) {
        m_dragScroll.stop();
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    if (m_dragPoint.y() < 0)
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (m_dragPoint.y() >= viewport()->height())
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    else {
        m_dragScroll.stop();
        return;
    }
    // The pointer has not moved, but the text beneath it has, so the selection's moving end is
    // worked out again.
    selectTo(offsetNear(m_dragPoint));
}

void DocumentView::changeEvent(QEvent* e)
{
    QAbstractScrollArea::changeEvent(e);
    // The page step depends on the font's line spacing.
    if (e->type() == QEvent::FontChange)
        updateScrollRange();
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::PaletteChange)
        viewport()->update();
}
