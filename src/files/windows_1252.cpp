#include "files/windows_1252.h"

#include "files/windows_1252_table.h"

namespace files {

QString decodeWindows1252(const QByteArray& bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const auto* src = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (qsizetype i = 0, n = bytes.size(); i < n; ++i)
        dst[i] = windows1252ToUnicode(src[i]);
    return out;
}

QByteArray encodeWindows1252(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const int byte = unicodeToWindows1252(c.unicode());
        out += byte < 0 ? '?' : char(byte);
    }
    return out;
}

} // namespace files
