// The text decoder on arbitrary bytes: the assembled text must equal a plain reading that
// decodes byte by byte and keeps track of line starts, and Windows-1252 decoding must undo
// exactly through encoding.
#include "files/text_file.h"
#include "files/windows_1252.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QString plainAssembly(const QByteArray& bytes)
{
    const QString chars = files::decodeWindows1252(bytes);
    qsizetype n = chars.size();
    if (n > 0 && bytes[n - 1] == '\x1a')
        --n;
    QString out;
    bool lineStart = true;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = chars[i];
        if (c == u'\r' || c == u'\n') {
            if (lineStart)
                out += QStringLiteral("\r\n"); // an empty line
            lineStart = true;
            if (c == u'\r' && i + 1 < n && chars[i + 1] == u'\n')
                ++i;
            continue;
        }
        if (lineStart)
            out += QStringLiteral("\r\n");
        lineStart = false;
        out += c;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString decoded = files::decodeWindows1252(bytes);
    if (decoded.size() != bytes.size() || files::encodeWindows1252(decoded) != bytes)
        std::abort();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if ((b < 0x80 || b >= 0xA0) && decoded[i].unicode() != b)
            std::abort();
    }
    if (files::assembleWindows1252(bytes) != plainAssembly(bytes))
        std::abort();
    return 0;
}
