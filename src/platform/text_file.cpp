/*
 * Reads host files whole, under a size cap, and converts between Windows-1252 bytes and QString.
 * Reading assembled text chains the steps: the path is turned into a host path, the bytes are read
 * with a cap and decoded, and the lines are then rebuilt with a CR LF before each one instead of
 * after it. Failures come back in the result, as an empty optional or a TextFile without text.
 */
#include "text_file.h"

#include "dos_path.h"

#include <QFile>
#include <QFileInfo>
#include <array>

namespace platform::fs {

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
    // One byte gives exactly one UTF-16 unit, so the loop fills the uninitialized string
    // completely. Example: 0x80 takes kHigh[0], U+20AC, while 0xE9 lies outside the table's range
    // and stays U+00E9.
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
        // Stays '?' when the table has no match; a character beyond U+FFFF arrives as two
        // surrogates and so gives two of them. U+20AC matches at i = 0 and becomes 0x80.
        char b = '?';
        for (int i = 0; i < 32; ++i)
            if (kHigh[i] == u)
                b = char(0x80 + i);
        out += b;
    }
    return out;
}

// The text a LF b becomes CR LF a CR LF b. CR LF, a lone CR and a lone LF each end one line, and a
// line end at the very end adds no empty line.
QString assembleLines(const QString& text)
{
    const qsizetype n = text.size();
    if (n == 0)
        return {};
    QString out;
    out.reserve(n + n / 16 + 2);
    const QChar* s = text.constData();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] != u'\r' && s[i] != u'\n')
            continue;
        out += QStringLiteral("\r\n");
        out.append(s + start, i - start);
        if (s[i] == u'\r' && i + 1 < n && s[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // A last line without its line end is still a line.
    if (start < n) {
        out += QStringLiteral("\r\n");
        out.append(s + start, n - start);
    }
    return out;
}

std::optional<QByteArray> readBytes(const QString& path, qint64 limit)
{
    const QString host = hostPath(path);
    if (host.isEmpty())
        return std::nullopt;
    QFile f(host);
    if (QFileInfo(host).isDir() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte more than the limit is asked for, so that a longer file shows itself without being
    // read whole.
    QByteArray bytes = f.read(limit + 1);
    if (f.error() != QFileDevice::NoError || bytes.size() > limit)
        return std::nullopt;
    return bytes;
}

TextFile readAssembledText(const QString& path)
{
    const QString host = hostPath(path);
    if (host.isEmpty())
        return {};
    QFile f(host);
    if (QFileInfo(host).isDir() || !f.open(QIODevice::ReadOnly))
        return {};
    // Files in /proc and pipes report size 0; read those with the same cap.
    if (f.size() > kMaxTextFileBytes)
        return {TextRead::TooLarge, {}};
    QByteArray bytes = f.read(kMaxTextFileBytes + 1);
    if (f.error() != QFileDevice::NoError)
        return {};
    if (bytes.size() > kMaxTextFileBytes)
        return {TextRead::TooLarge, {}};
    return {TextRead::Ok, assembleLines(decodeWindows1252(bytes))};
}

} // namespace platform::fs
