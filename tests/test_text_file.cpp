#include "files/text_file.h"
#include "files/windows_1252.h"
#include "support/time_limit.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using files::TextRead;

QString write(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
}

TEST(TextAssembly, EveryLineGetsALineBreakBeforeIt)
{
    const struct {
        QByteArray file;
        QString shown;
    } cases[] = {
        {"a\r\nb\r\nc", "\r\na\r\nb\r\nc"},
        {"a\r\nb\r\nc\r\n", "\r\na\r\nb\r\nc"},
        {"", ""},
        {"\r\n", "\r\n"},
        {"\r\n\r\n", "\r\n\r\n"},
        {"one", "\r\none"},
        {"unix\nlines\n", "\r\nunix\r\nlines"},
        {"old\rmac\r", "\r\nold\r\nmac"},
        {"mixed\r\nends\nhere\rnow", "\r\nmixed\r\nends\r\nhere\r\nnow"},
        {"blank\r\n\r\nline", "\r\nblank\r\n\r\nline"},
        {"dos\r\nend\r\n\x1a", "\r\ndos\r\nend"},
        {"mid\x1a"
         "dle",
         "\r\nmid\x1a"
         "dle"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const auto read = files::readAssembledText(files::DosPath(write(dir, "t.txt", c.file)));
        EXPECT_EQ(read.status, TextRead::Ok);
        EXPECT_EQ(read.text, c.shown) << c.file.toStdString();
        const auto bytes = files::readAssembledBytes(files::DosPath(write(dir, "t.txt", c.file)));
        EXPECT_EQ(bytes.status, TextRead::Ok);
        EXPECT_EQ(bytes.text, c.shown.toLatin1()) << c.file.toStdString();
    }
}

TEST(TextAssembly, EveryLineEndKindAssemblesInOnePass)
{
    // Millions of short lines: a search that runs to the end of the text for each line never
    // finishes within the limit.
    const struct {
        const char* kind;
        QByteArray end;
    } kinds[] = {{"CR LF", "\r\n"}, {"LF", "\n"}, {"lone CR", "\r"}};
    for (const auto& k : kinds) {
        const QByteArray bytes = QByteArray("ab").append(k.end).repeated(3'000'000);
        const QString text =
            testing_support::withinSeconds(20, std::string("assembling ") + k.kind + " lines",
                                           [&] { return files::assembleWindows1252(bytes); });
        ASSERT_EQ(text.size(), 3'000'000 * 4) << k.kind;
        EXPECT_EQ(text.left(8), "\r\nab\r\nab") << k.kind;
        EXPECT_TRUE(text.endsWith("\r\nab")) << k.kind;
    }
}

// The assembly as the text box shows it, written the plain way: split at every line end, each
// line after a CR LF.
QString assembledPlainly(QByteArray bytes)
{
    if (bytes.endsWith('\x1a'))
        bytes.chop(1);
    QString out;
    qsizetype i = 0;
    while (i < bytes.size()) {
        out += QStringLiteral("\r\n");
        qsizetype j = i;
        while (j < bytes.size() && bytes[j] != '\r' && bytes[j] != '\n')
            ++j;
        out += files::decodeWindows1252(bytes.mid(i, j - i));
        if (j < bytes.size() && bytes[j] == '\r' && j + 1 < bytes.size() && bytes[j + 1] == '\n')
            ++j;
        i = j + 1;
    }
    return out;
}

TEST(TextAssembly, FilesReadInPiecesAssembleAsAWhole)
{
    // Files of megabytes are read a piece at a time: a CR LF, a Ctrl-Z or a high byte may fall
    // on any border between two pieces, wherever those lie. Dense line ends of every kind and
    // Ctrl-Z bytes all through put one on every kind of border.
    const struct {
        const char* what;
        QByteArray unit;
    } cases[] = {
        {"CR LF and Ctrl-Z", QByteArray("ab\r\n\x1a\r\x93\n\n\r\r\n", 12)},
        {"an odd length", QByteArray("x\r\nyz\x1a\r", 7)},
        {"lone CRs", QByteArray("\r\r\x80", 3)},
        // Lines longer than the blocks the loader looks at together, in both halves of the
        // code page, of a length that puts each line end at another place in a block.
        {"long lines", QByteArray("the \x93"
                                  "brown\x94 fox, caf\xe9 au lait 0123456789 plain ASCII\n"
                                  "and a second line of only the lower half, longer still\r\n")},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        for (const qsizetype size : {qsizetype(3) << 20, (qsizetype(3) << 20) + 1}) {
            QByteArray bytes = c.unit.repeated(size / c.unit.size() + 1).left(size);
            for (const bool closed : {false, true}) {
                if (closed)
                    bytes += '\x1a';
                const auto read = files::readAssembledText(files::DosPath(write(dir, "t.txt", bytes)));
                ASSERT_EQ(read.status, TextRead::Ok) << c.what;
                const QString expected = assembledPlainly(bytes);
                ASSERT_EQ(read.text.size(), expected.size()) << c.what << " " << size << " " << closed;
                EXPECT_TRUE(read.text == expected) << c.what << " " << size << " " << closed;
                EXPECT_TRUE(read.text == files::assembleWindows1252(bytes)) << c.what;
                // Its line breaks are its CR LF pairs, each one.
                std::vector<qsizetype> pairs;
                for (qsizetype i = read.text.indexOf(u'\r'); i >= 0; i = read.text.indexOf(u'\r', i + 2))
                    pairs.push_back(i);
                EXPECT_TRUE(read.lineBreaks == pairs) << c.what;
                EXPECT_EQ(read.text.count(u'\n'), qsizetype(pairs.size())) << c.what;
                // Kept as bytes: the same text one byte a character, the same line breaks.
                const auto kept = files::readAssembledBytes(files::DosPath(write(dir, "t.txt", bytes)));
                ASSERT_EQ(kept.status, TextRead::Ok) << c.what;
                EXPECT_TRUE(files::decodeWindows1252(kept.text) == expected)
                    << c.what << " " << size << " " << closed;
                EXPECT_TRUE(kept.lineBreaks == pairs) << c.what;
            }
        }
    }
}

TEST(TextAssembly, DecodesWindows1252AndKeepsOddBytes)
{
    QTemporaryDir dir;
    const QByteArray bytes("\x80 \x93quoted\x94 caf\xe9 \x00nul \x81", 22);
    const auto read = files::readAssembledText(files::DosPath(write(dir, "t.txt", bytes)));
    ASSERT_EQ(read.status, TextRead::Ok);
    EXPECT_EQ(read.text, QString::fromUtf8("\r\n€ “quoted” café \0nul \xc2\x81", 32));
    EXPECT_EQ(files::encodeWindows1252(read.text.mid(2)), bytes);
}

TEST(TextAssembly, EveryWindows1252ByteDecodesAsTheDesktopDecodesIt)
{
    QByteArray all;
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n' && b != 0x1a)
            all += char(b);
    QStringDecoder reference("windows-1252");
    ASSERT_TRUE(reference.isValid());
    const QString expected = reference(all);
    const QString ours = files::decodeWindows1252(all);
    ASSERT_EQ(ours.size(), expected.size());
    // The five bytes Windows-1252 leaves unassigned may come back as anything from a reference.
    for (qsizetype i = 0; i < all.size(); ++i) {
        const int b = static_cast<unsigned char>(all[i]);
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)
            continue;
        EXPECT_EQ(ours[i], expected[i]) << "byte " << b;
    }
    // High bytes on a later line go through the same table.
    QTemporaryDir dir;
    const auto read = files::readAssembledText(files::DosPath(write(dir, "t.txt", "plain\r\n" + all)));
    EXPECT_EQ(read.text, "\r\nplain\r\n" + ours);
}

// Upper case as the code page has it: a character becomes its capital where the code page holds
// that capital, and stays as it is everywhere else (ß and µ, whose capitals it lacks, above all).
TEST(CodePageCase, UpperCaseAsWindows1252HasIt)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"c:\\große\\", "C:\\GROßE\\"},
        {"µsoft straße", "µSOFT STRAßE"},
        {"àéîõüýþ ÿ š œ ž", "ÀÉÎÕÜÝÞ Ÿ Š Œ Ž"},
        {"÷ × ª º ¹", "÷ × ª º ¹"},
        {"ω ǆ ı", "ω ǆ ı"}, // outside the code page
    };
    for (const auto& c : cases)
        EXPECT_EQ(files::toUpperWindows1252(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;

    for (int b = 0; b < 256; ++b) {
        const QChar c = files::decodeWindows1252(QByteArray(1, char(b)))[0];
        const QChar capital = c.toUpper();
        const bool inCodePage = files::encodeWindows1252(QString(capital)) != "?" || capital == u'?';
        EXPECT_EQ(files::toUpperWindows1252(QString(c)), QString(inCodePage ? capital : c)) << "byte " << b;
    }
}

TEST(TextAssembly, MissingDirectoryAndOversizedFilesAreNotRead)
{
    QTemporaryDir dir;
    EXPECT_EQ(files::readAssembledText(files::DosPath(dir.filePath("none.txt"))).status, TextRead::Missing);
    EXPECT_EQ(files::readAssembledText(files::DosPath(dir.path())).status, TextRead::Missing);
    QFile big(dir.filePath("big.txt"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(files::kMaxTextFileBytes + 1)); // sparse: no real 64 MB write
    big.close();
    EXPECT_EQ(files::readAssembledText(files::DosPath(big.fileName())).status, TextRead::TooLarge);
    EXPECT_EQ(files::readAssembledBytes(files::DosPath(dir.filePath("none.txt"))).status, TextRead::Missing);
    EXPECT_EQ(files::readAssembledBytes(files::DosPath(dir.path())).status, TextRead::Missing);
    EXPECT_EQ(files::readAssembledBytes(files::DosPath(big.fileName())).status, TextRead::TooLarge);
}

} // namespace
