#include "files/text_file.h"

#include "files/dos_path.h"
#include "files/file_access.h"
#include "files/regular_file.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace files {

namespace {
// 0x80..0x9F of Windows-1252; the five unassigned bytes keep their C1 code points.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
} // namespace

QString decodeWindows1252(const QByteArray& bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const auto* src = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (qsizetype i = 0, n = bytes.size(); i < n; ++i) {
        const unsigned char b = src[i];
        dst[i] = (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : char16_t(b);
    }
    return out;
}

QByteArray encodeWindows1252(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += char(u);
            continue;
        }
        char b = '?';
        for (int i = 0; i < 32; ++i)
            if (kHigh[i] == u)
                b = char(0x80 + i);
        out += b;
    }
    return out;
}

QString assembleWindows1252(const QByteArray& bytes)
{
    const char* p = bytes.constData();
    // DOS editors closed a text with Ctrl-Z; it marks the end and is no character of the text.
    const char* const end = p + bytes.size() - (bytes.endsWith('\x1a') ? 1 : 0);
    if (p == end)
        return {};
    // Each line adds its CR LF, each line end takes at least one byte: this bounds the text, so
    // a large walkthrough is decoded straight into its final place in one pass.
    const qsizetype ends = std::count(p, end, '\n') + std::count(p, end, '\r');
    QString out((end - bytes.constData()) + 2 + ends, Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    char16_t* dst = begin;
    // The next CR and the next LF are each looked for again only once the line ends pass
    // them, so every byte is searched at most twice whatever ends the lines.
    const auto next = [end](const char* from, char c) {
        const void* found = std::memchr(from, c, size_t(end - from));
        return found ? static_cast<const char*>(found) : end;
    };
    const char* nextCr = next(p, '\r');
    const char* nextLf = next(p, '\n');
    while (p < end) {
        if (nextCr < p)
            nextCr = next(p, '\r');
        if (nextLf < p)
            nextLf = next(p, '\n');
        const char* lineEnd = std::min(nextCr, nextLf);
        *dst++ = u'\r';
        *dst++ = u'\n';
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        const qsizetype len = lineEnd - p;
        unsigned char high = 0;
        for (qsizetype j = 0; j < len; ++j) {
            dst[j] = u[j];
            high |= u[j];
        }
        if (high & 0x80) {
            for (qsizetype j = 0; j < len; ++j)
                if (u[j] >= 0x80 && u[j] < 0xA0)
                    dst[j] = kHigh[u[j] - 0x80];
        }
        dst += len;
        if (lineEnd == end)
            break;
        p = lineEnd + 1;
        if (*lineEnd == '\r' && p < end && *p == '\n')
            ++p;
    }
    out.resize(dst - begin);
    return out;
}

TextFile readAssembledText(const QString& path)
{
    ReadFailure why = ReadFailure::None;
    // On disk or inside a CD image, read to the end of its data as a regular file.
    const auto bytes = readFile(path, kMaxTextFileBytes, &why);
    if (!bytes)
        return {why == ReadFailure::TooLarge ? TextRead::TooLarge : TextRead::Missing, {}};
    return {TextRead::Ok, assembleWindows1252(*bytes)};
}

} // namespace files
