/*
 * Checks how velmaro.ini is turned into CdRoot and InstallDir, and when the user is told that it
 * cannot be used. A table of file contents feeds one parameterised test, which writes the bytes to
 * a fresh directory, resets the application values, points StartDir there and calls ReadConfig.
 * Two more tests put a directory in the file's place and give a very long line straight to
 * readConfigValues. The values are shared by the process, so they are reset before each
 * ReadConfig.
 */
#include "common/app_values.h"
#include "common/config.h"
#include "support/doubles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ConfigCase {
    const char* name;
    QByteArray content;
    bool present;
    QString cdRoot;
    QString installDir;
    bool message;
};

// Keeps the case's name, not its bytes, in test listings.
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

class ReadConfigTest : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ReadConfigTest, ReadsTheTwoValuesOrSaysSo)
{
    const ConfigCase& c = GetParam();
    testing_doubles::Doubles doubles;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The block ends the file object's life, which flushes and closes it before ReadConfig opens
    // the same path.
    if (c.present) {
        QFile f(dir.filePath("velmaro.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
    }
    common::resetApplicationValues();
    common::StartDir = dir.path();
    common::ReadConfig();

    EXPECT_EQ(common::CdRoot, c.cdRoot);
    EXPECT_EQ(common::InstallDir, c.installDir);
    if (c.message) {
        ASSERT_EQ(doubles.boxes.shown.size(), 1u);
        EXPECT_EQ(doubles.boxes.shown[0].prompt, "Unable to locate the file\r\n" + dir.path() +
                                                     "\\velmaro.ini\r\nPlease re-install the CD !");
        EXPECT_EQ(doubles.boxes.shown[0].type, 0);
        EXPECT_EQ(doubles.boxes.shown[0].title, "Tarvolin CD '96");
    } else {
        EXPECT_TRUE(doubles.boxes.shown.empty());
    }
}

// A file with one value keeps it and still brings the message. The binary case gives its length,
// 9, because it holds zero bytes that would otherwise end it early. Its bytes are read as
// Windows-1252, so 0xff becomes ÿ and 0x80 becomes the euro sign.
const ConfigCase kCases[] = {
    {"two_lines", "D:\\\r\nC:\\VELMARO\\\r\n", true, "D:\\", "C:\\VELMARO\\", false},
    {"one_line_with_comma", "D:\\,C:\\VELMARO\\\r\n", true, "D:\\", "C:\\VELMARO\\", false},
    {"lf_only_and_no_final_line_end", "E:\\\nC:\\TV\\", true, "E:\\", "C:\\TV\\", false},
    {"quoted_value_holds_comma", "\"D:\\A,B\\\"\r\n\"C:\\X, Y\\\"\r\n", true, "D:\\A,B\\", "C:\\X, Y\\",
     false},
    {"trailing_and_leading_blanks", "   D:\\   \r\n  C:\\VELMARO\\  \r\n", true, "D:\\", "C:\\VELMARO\\",
     false},
    {"nothing_after_second_value_read", "D:\\\r\nC:\\V\\\r\n\"unclosed\r\ngarbage,,,", true, "D:\\",
     "C:\\V\\", false},
    {"windows_1252_text", "D:\\Sp\xe9\x63ial\\\r\nC:\\\r\n", true, QString::fromUtf8("D:\\Spécial\\"), "C:\\",
     false},
    {"one_value_only", "D:\\\r\n", true, "D:\\", "", true},
    {"empty_file", "", true, "", "", true},
    {"missing_file", "", false, "", "", true},
    {"binary_bytes", QByteArray("\x01\x02\xff\x00\x80,\x7f\x00z", 9), true,
     QString::fromUtf8("\x01\x02\xc3\xbf\x00\xe2\x82\xac", 8), QString::fromUtf8("\x7f\x00z", 3), false},
};

// The names become part of the test names, where googletest takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ReadConfigTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadConfig, DirectoryInPlaceOfTheFileIsAMissingFile)
{
    testing_doubles::Doubles doubles;
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("velmaro.ini"));
    common::resetApplicationValues();
    common::StartDir = dir.path();
    common::ReadConfig();
    EXPECT_EQ(doubles.boxes.shown.size(), 1u);
    EXPECT_TRUE(common::CdRoot.isEmpty());
}

TEST(ReadConfig, HugeLineWithoutLineEndGivesItsValueAndNoHang)
{
    // 100 MiB without a line end: all 104857600 characters belong to the first value, and nothing
    // is left for the second.
    QByteArray big(100 * 1024 * 1024, 'x');
    QBuffer buffer(&big);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    const auto v = common::readConfigValues(buffer);
    ASSERT_TRUE(v.cdRoot.has_value());
    EXPECT_EQ(v.cdRoot->size(), big.size());
    EXPECT_FALSE(v.installDir.has_value());
}

} // namespace
