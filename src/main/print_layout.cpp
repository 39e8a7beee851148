#include "main/print_layout.h"

QStringView PrintLayout::nextLine()
{
    const QStringView text(m_text);
    const QStringView window = text.mid(m_pos, kLineWidth);
    // A carriage return within the first 70 characters ends the line there.
    const qsizetype cr = window.indexOf(u'\r');
    if (cr >= 0) {
        m_pos += cr + 2;
        return window.left(cr);
    }
    // 1-based, as the break position is counted: a space at column 1 is never a break.
    qsizetype breakAt = kLineWidth;
    while (breakAt > 1 && window[breakAt - 1] != u' ')
        --breakAt;
    if (breakAt == 1)
        breakAt = kLineWidth;
    m_pos += breakAt;
    return window.left(breakAt);
}
