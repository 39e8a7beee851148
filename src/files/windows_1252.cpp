/*
 * Converts between Windows-1252 bytes and QString and upper-cases within that code page, one
 * character for one, so lengths and offsets stay the same.
 */
#include "files/windows_1252.h"

#include "files/windows_1252_table.h"

namespace files {

QString decodeWindows1252(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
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
        // The sign is tested before the narrowing: -1 as a char would be byte 0xFF, which is ÿ.
        out += byte < 0 ? '?' : char(byte);
    }
    return out;
}

QString toUpperWindows1252(QString text)
{
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        // 0xF7 is the division sign amid the letters: é, 0xE9, becomes 0xC9, while 0xF7 stays.
        if ((u >= u'a' && u <= u'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7))
            c = QChar(char16_t(u - 0x20));
        else if (u == 0xFF)
            c = QChar(char16_t(0x178)); // Ÿ
        else if (u == 0x161 || u == 0x17E)
            c = QChar(char16_t(u - 1)); // Š Ž
        else if (u == 0x153)
            c = QChar(char16_t(0x152)); // Œ
    }
    return text;
}

} // namespace files
