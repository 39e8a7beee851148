// The print layout on arbitrary text (each input byte one character, so carriage returns and
// spaces come often): every line fits, the lines and what was cut between them give back the
// text, each cut is the one the rules ask for, and the walk always moves on.
#include "main/print_layout.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    PrintLayout layout(text);
    constexpr qsizetype width = PrintLayout::kLineWidth;
    qsizetype pos = 0;
    while (layout.longerThanALine()) {
        const qsizetype before = layout.remaining();
        if (pos != text.size() - before)
            std::abort();
        const QStringView line = layout.nextLine();
        const qsizetype taken = before - layout.remaining();
        const QStringView window = QStringView(text).mid(pos, width);
        if (line.size() > width || line != QStringView(text).mid(pos, line.size()) || line.contains(u'\r'))
            std::abort();
        if (taken == line.size() + 2) {
            // Cut at a carriage return; it goes with the character after it.
            if (text[pos + line.size()] != u'\r')
                std::abort();
        } else if (taken == line.size()) {
            // After the last space past column 1, else hard at the width.
            if (window.contains(u'\r'))
                std::abort();
            const qsizetype lastSpace = window.lastIndexOf(u' ');
            if (lastSpace >= 1 ? line.size() != lastSpace + 1 : line.size() != width)
                std::abort();
        } else {
            std::abort();
        }
        pos += taken;
    }
    if (layout.rest() != QStringView(text).mid(pos) || layout.rest().size() > width)
        std::abort();
    return 0;
}
