#include "files/text_file.h"

#include "files/file_access.h"
#include "files/windows_1252_table.h"

#include <algorithm>
#include <cstring>

namespace files {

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
                dst[j] = windows1252ToUnicode(u[j]);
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

TextFile readAssembledText(const DosPath& path)
{
    ReadFailure why = ReadFailure::None;
    // On disk or inside a CD image, read to the end of its data as a regular file.
    const auto bytes = readFile(path, kMaxTextFileBytes, &why);
    if (!bytes)
        return {why == ReadFailure::TooLarge ? TextRead::TooLarge : TextRead::Missing, {}};
    return {TextRead::Ok, assembleWindows1252(*bytes)};
}

} // namespace files
