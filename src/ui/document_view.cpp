#include "document_view.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <climits>

namespace {
constexpr int kMargin = 4;
// Lines longer than this are shown in pieces, so no repaint ever lays out megabytes at once.
constexpr qsizetype kLongestShownLine = 4096;
} // namespace

DocumentView::DocumentView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setCursor(Qt::ArrowCursor);
    setText(QString());
}

void DocumentView::setText(const QString& text)
{
    m_text = text;
    m_lineStarts.clear();
    m_lineEnds.clear();
    const QChar* s = m_text.constData();
    const qsizetype n = m_text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c != u'\r' && c != u'\n') {
            if (i - start == kLongestShownLine) {
                m_lineStarts.push_back(start);
                m_lineEnds.push_back(i);
                start = i;
            }
            continue;
        }
        m_lineStarts.push_back(start);
        m_lineEnds.push_back(i);
        if (c == u'\r' && i + 1 < n && s[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // A text box always shows at least one (possibly empty) line after the last break.
    m_lineStarts.push_back(start);
    m_lineEnds.push_back(n);
    const bool hadSelection = m_selLength > 0;
    m_selStart = 0;
    m_selLength = 0;
    updateScrollRange();
    verticalScrollBar()->setValue(0);
    viewport()->update();
    if (hadSelection)
        emit selectionChanged();
}

void DocumentView::setSelection(qsizetype start, qsizetype length)
{
    start = std::clamp<qsizetype>(start, 0, m_text.size());
    length = std::clamp<qsizetype>(length, 0, m_text.size() - start);
    if (start == m_selStart && length == m_selLength)
        return;
    m_selStart = start;
    m_selLength = length;
    viewport()->update();
    emit selectionChanged();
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

QString DocumentView::line(qsizetype i) const
{
    return m_text.mid(m_lineStarts[size_t(i)], m_lineEnds[size_t(i)] - m_lineStarts[size_t(i)]);
}

QString DocumentView::toPlainText() const
{
    QString out = m_text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(u'\r', u'\n');
    return out;
}

int DocumentView::firstVisibleLine() const { return verticalScrollBar()->value(); }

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
    const qreal width = viewport()->width() - 2 * kMargin;
    const int bottom = viewport()->height();
    const QFontMetrics fm(font());
    qreal y = kMargin;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (qsizetype i = firstVisibleLine(); i < qsizetype(m_lineStarts.size()) && y < bottom; ++i) {
        const QString text = line(i);
        if (text.isEmpty()) {
            y += fm.lineSpacing();
            continue;
        }
        QTextLayout layout(text, font());
        layout.setTextOption(option);
        QList<QTextLayout::FormatRange> marked;
        const qsizetype lineStart = m_lineStarts[size_t(i)];
        const qsizetype from = std::max(m_selStart, lineStart);
        const qsizetype to = std::min(m_selStart + m_selLength, m_lineEnds[size_t(i)]);
        if (m_selLength > 0 && from < to) {
            QTextLayout::FormatRange range;
            range.start = int(from - lineStart);
            range.length = int(to - from);
            range.format.setBackground(palette().brush(QPalette::Active, QPalette::Highlight));
            range.format.setForeground(palette().brush(QPalette::Active, QPalette::HighlightedText));
            marked << range;
        }
        layout.beginLayout();
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            l.setLineWidth(width);
            l.setPosition(QPointF(0, y - kMargin));
            y += l.height();
            if (y > bottom + fm.lineSpacing())
                break;
        }
        layout.endLayout();
        layout.draw(&p, QPointF(kMargin, kMargin), marked);
    }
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

void DocumentView::changeEvent(QEvent* e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        updateScrollRange();
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::PaletteChange)
        viewport()->update();
}
