// The real media interpreter: "play <path>" on the sample's intro sound, on WAV files of
// other shapes, and on names that are no sound at all. With no sound device (CI) nothing
// plays and nothing is shown; with one the sample plays.
#include "files/dos_path.h"
#include "files/program_files.h"
#include "platform/media.h"
#include "platform/media_qt.h"
#include "support/fixtures.h"
#include "support/main_harness.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibrary>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>
#include <sys/stat.h>

using testing_support::writeFile;

namespace {

// Goes up one folder from the test program: run from /src/build, it gives
// /src/sample/cd/intro.wav.
QString sampleIntro()
{
    QDir dir(QCoreApplication::applicationDirPath());
    dir.cdUp();
    return dir.filePath(QStringLiteral("sample/cd/intro.wav"));
}

QByteArray le16(int v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(quint16(v), b.data());
    return b;
}
QByteArray le32(qint64 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(quint32(v), b.data());
    return b;
}
// Builds one RIFF chunk. A declared size of 0 or more replaces the true one in the header without
// changing the body, which makes a file that misstates its length. An odd body gets a padding byte
// that the size leaves out: "INFOabc" is declared as 7 bytes and takes 8.
QByteArray chunk(const char* id, const QByteArray& body, qint64 declared = -1)
{
    QByteArray c = QByteArray(id, 4) + le32(declared < 0 ? body.size() : declared) + body;
    if (body.size() & 1)
        c += '\0';
    return c;
}
// The 16 bytes of a plain fmt chunk, with the block size and byte rate worked out: two channels of
// 8 bits at 11025 Hz give a block of 2 and 22050 bytes a second.
QByteArray fmtBody(int tag, int channels, int rate, int bits)
{
    const int block = channels * bits / 8;
    return le16(tag) + le16(channels) + le32(rate) + le32(qint64(rate) * block) + le16(block) + le16(bits);
}
// The RIFF size counts the four bytes of "WAVE" and the chunks, but not the eight bytes before
// them.
QByteArray riff(const QByteArray& chunks) { return "RIFF" + le32(4 + chunks.size()) + "WAVE" + chunks; }

bool play(const QString& path) { return platform::media().mciExecute(QStringLiteral("play ") + path); }

// Lets the deferred start run; no box or window may come of it.
void settle()
{
    QTest::qWait(150);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
}

class Media : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Filled while the fixture is constructed, so it holds the map from before SetUp replaces it.
    files::DriveMap savedMap = files::driveMap();
    void SetUp() override
    {
        files::DriveMap map;
        map.set(u'E', files::HostPath(dir.path()));
        files::setDriveMap(map);
    }
    void TearDown() override
    {
        files::setDriveMap(savedMap);
        // Lets a start that is still pending run while the temporary folder exists; dir is removed
        // only after TearDown.
        settle();
    }
};

TEST_F(Media, TheSampleIntroPlaysFromAHostOrADosPathInAnyCase)
{
    ASSERT_TRUE(QFile::exists(sampleIntro()));
    EXPECT_TRUE(play(sampleIntro()));
    settle();
    // The copy has an upper-case name and the command a lower-case one, and the verb comes in both
    // cases, so neither may depend on case.
    ASSERT_TRUE(QFile::copy(sampleIntro(), dir.filePath("INTRO.WAV")));
    EXPECT_TRUE(platform::media().mciExecute("PLAY e:\\intro.wav"));
    // A second sound replaces the first.
    EXPECT_TRUE(play("e:\\intro.wav"));
}

TEST_F(Media, MissingPipeDirectoryOrNoWavPlaysNothingAndReturnsAtOnce)
{
    QDir().mkpath(dir.filePath("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo/intro.wav")).constData(), 0600), 0);
    QDir().mkpath(dir.filePath("folder/intro.wav"));
    ASSERT_TRUE(writeFile(dir.filePath("text/intro.wav"), "not a sound\r\n"));
    ASSERT_TRUE(writeFile(dir.filePath("empty/intro.wav"), ""));
    QElapsedTimer clock;
    clock.start();
    // Besides the files made above, the list has a name that does not exist, a drive that is not
    // mapped and a name without a drive.
    for (const char* path : {"e:\\intro.wav", "f:\\intro.wav", "e:\\fifo\\intro.wav", "e:\\folder\\intro.wav",
                             "e:\\text\\intro.wav", "e:\\empty\\intro.wav", "intro.wav"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(play(path));
    }
    // Generous: only a wait on the pipe would come near it.
    EXPECT_LT(clock.elapsed(), 3000);
}

TEST_F(Media, OnlyPlayIsUnderstood)
{
    ASSERT_TRUE(QFile::copy(sampleIntro(), dir.filePath("intro.wav")));
    for (const char* command :
         {"open e:\\intro.wav", "stop e:\\intro.wav", "close all", "", "play", "playe:\\intro.wav"}) {
        SCOPED_TRACE(command);
        EXPECT_FALSE(platform::media().mciExecute(command));
    }
    // The same file plays here, so the refusals above are due to the commands. Quotes around the
    // path are accepted.
    EXPECT_TRUE(platform::media().mciExecute("play \"e:\\intro.wav\""));
}

TEST_F(Media, WavFilesOfEveryPcmShapePlayOthersAreRefused)
{
    const QByteArray pcm16 = chunk("fmt ", fmtBody(1, 1, 22050, 16));
    const QByteArray samples(400, '\x10');
    struct Case {
        const char* what;
        QByteArray bytes;
        bool plays;
    };
    // plays is what mciExecute returns, which must not depend on a sound device. In the extensible
    // row, 24 bytes follow the usual 16: the extension's size, the valid bits, a channel mask and
    // a 16-byte sub-format whose first two bytes hold the real tag, 1 for PCM. The row cut short
    // declares 1 GiB over 400 bytes, so the declared size must not be relied on.
    const Case cases[] = {
        {"16-bit mono", riff(pcm16 + chunk("data", samples)), true},
        {"8-bit stereo", riff(chunk("fmt ", fmtBody(1, 2, 11025, 8)) + chunk("data", samples)), true},
        {"32-bit float", riff(chunk("fmt ", fmtBody(3, 2, 44100, 32)) + chunk("data", samples)), true},
        {"a list chunk and an odd-sized chunk first",
         riff(chunk("LIST", "INFOabc") + pcm16 + chunk("junk", "x") + chunk("data", samples)), true},
        {"extensible, PCM inside",
         riff(chunk("fmt ", fmtBody(0xFFFE, 2, 44100, 16) + le16(22) + le16(16) + le32(3) + le16(1) +
                                QByteArray(14, '\0')) +
              chunk("data", samples)),
         true},
        {"data cut short of its size", riff(pcm16 + chunk("data", samples, 1 << 30)), true},
        {"ADPCM", riff(chunk("fmt ", fmtBody(2, 1, 22050, 4)) + chunk("data", samples)), false},
        {"24-bit", riff(chunk("fmt ", fmtBody(1, 1, 44100, 24)) + chunk("data", samples)), false},
        {"data before fmt", riff(chunk("data", samples) + pcm16), false},
        {"no data", riff(pcm16), false},
        {"empty data", riff(pcm16 + chunk("data", "")), false},
        {"fmt too short", riff(chunk("fmt ", "abcd") + chunk("data", samples)), false},
        {"no channels", riff(chunk("fmt ", fmtBody(1, 0, 22050, 16)) + chunk("data", samples)), false},
        {"RIFF of another kind", "RIFF" + le32(4) + "AVI " + pcm16 + chunk("data", samples), false},
        {"header only", "RIFF", false},
    };
    // Gives each row a file of its own, so a sound still in use from an earlier row is not
    // overwritten.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("s%1.wav").arg(n++);
        ASSERT_TRUE(writeFile(dir.filePath(name), c.bytes));
        EXPECT_EQ(play("e:\\" + name), c.plays);
    }
}

TEST(MediaAtStartUp, TheRealInterpreterPlaysTheIntroAndStartUpGoesOn)
{
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present);
        testing_support::MainWindow w;
        w.disk.writeConfig();
        w.disk.writeCatalogue({testing_support::Game{.title = "Velma's Revenge"}});
        if (present) {
            ASSERT_TRUE(QFile::copy(sampleIntro(), w.disk.cd("INTRO.WAV")));
        }
        // Null puts the real interpreter in place of the double. It has to happen before start(),
        // which plays the intro.
        platform::setMedia(nullptr);
        Form1& f = w.start();
        QTest::qWait(150);
        EXPECT_TRUE(w.doubles.boxes.shown.empty());
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(w.entries(), QStringList{"Velma's Revenge"});
    }
}

TEST(ProgramFiles, TheSoundModuleIsFoundBesideTheProgramInTheBuildTree)
{
    // The tests live beside the program in the build tree, and so does the module.
    const QString module = platform::soundModulePath();
    ASSERT_FALSE(module.isEmpty());
    EXPECT_EQ(QFileInfo(module).absolutePath(), QCoreApplication::applicationDirPath());
    QLibrary library(module);
    EXPECT_TRUE(library.load()) << library.errorString().toStdString();

    QTemporaryDir dir;
    const QString bin = dir.filePath("bin");
    // The file holds plain text and is found all the same, so the lookup goes by name and kind and
    // does not try to load it.
    ASSERT_TRUE(writeFile(bin + "/libtool.so", "module"));
    QDir().mkpath(bin + "/libtool.so.d");
    EXPECT_EQ(files::programFilePath("libtool.so", files::HostPath(bin)).path(), bin + "/libtool.so");
    EXPECT_EQ(files::programFilePath("missing.so", files::HostPath(bin)).path(), "");
    EXPECT_EQ(files::programFilePath("libtool.so.d", files::HostPath(bin)).path(),
              ""); // a directory is no program file
}

} // namespace
