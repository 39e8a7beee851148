// Files named from outside that are not regular files: each is a failed read, at once.
#include "files/regular_file.h"
#include "support/main_harness.h"
#include "support/time_limit.h"
#include "ui/ss_command.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "common/config.h"
#include "common/contracts.h"

using testing_support::Game;
using testing_support::MainWindow;
using testing_support::withinSeconds;

namespace {

// Each kind fails differently under a plain read: opening a pipe without a writer blocks,
// /dev/zero never ends, a proc file reports size 0 yet has data, and a link loop cannot be
// resolved.
enum class Kind { Pipe, Directory, Device, ProcFile, LinkLoop };

struct NonRegular {
    const char* name;
    Kind kind;
};

const NonRegular kKinds[] = {
    {"pipe", Kind::Pipe},          {"directory", Kind::Directory}, {"device", Kind::Device},
    {"proc file", Kind::ProcFile}, {"link loop", Kind::LinkLoop},
};

// Reads with the standard library, not with the code under test, to get an independent expected
// value. An unreadable file gives an empty result, which the caller asserts against.
QByteArray procVersion()
{
    std::ifstream in("/proc/version", std::ios::binary);
    return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
}

// Puts the kind of file at path (its directory exists or is made).
void make(Kind kind, const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // mkfifo and symlink fail when the name exists, so an earlier file has to go first. The result
    // is ignored, as there may be nothing to remove.
    QFile::remove(path);
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    // A failed ASSERT in this helper returns from make alone; the test then goes on without the
    // file it wanted.
    case Kind::Pipe: ASSERT_EQ(::mkfifo(name.constData(), 0600), 0); break;
    case Kind::Directory: ASSERT_TRUE(QDir().mkpath(path)); break;
    // A link gives the same endless read as a device node would, without the rights that making a
    // node needs.
    case Kind::Device: ASSERT_EQ(::symlink("/dev/zero", name.constData()), 0); break;
    case Kind::ProcFile: ASSERT_EQ(::symlink("/proc/version", name.constData()), 0); break;
    // Two links that point at each other: path goes to path.loop and back, so opening either ends
    // in an error.
    case Kind::LinkLoop: {
        const QByteArray other = name + ".loop";
        ASSERT_EQ(::symlink(other.constData(), name.constData()), 0);
        ASSERT_EQ(::symlink(name.constData(), other.constData()), 0);
        break;
    }
    }
}

TEST(NonRegularFiles, OverviewDocumentAndConfigurationFailAtOnceOrReadToTheEnd)
{
    const QByteArray version = procVersion();
    ASSERT_FALSE(version.isEmpty()) << "no /proc/version here";

    for (const NonRegular& c : kKinds) {
        SCOPED_TRACE(c.name);
        // The proc file is read to its end as the configuration; on the CD it is a link out of
        // the CD, which is not followed.
        const bool readable = c.kind == Kind::ProcFile;
        {
            MainWindow w;
            w.disk.writeConfig();
            w.disk.writeCatalogue({Game{.title = "Beta", .overview = "beta", .walkthru = "beta"}});
            // Both are put in place before start(), because start-up already shows the overview of
            // the catalogue's one game.
            make(c.kind, w.disk.cd("overview/beta.txt"));
            make(c.kind, w.disk.cd("walkthru/beta.txt"));
            // The lambda states its return type, since a deduced one would drop the reference and
            // try to copy the form.
            Form1& f = withinSeconds(10, std::string("start-up with a ") + c.name + " as the overview",
                                     [&]() -> Form1& { return w.start(); });
            EXPECT_EQ(f.text6(), QStringLiteral("\r\nSorry, no overview available."));
            EXPECT_TRUE(w.doubles.boxes.shown.empty());
            // Clears the "Sorry" text from start-up, so any text found after the click must come
            // from the walkthrough.
            f.setText6(QString());
            withinSeconds(10, std::string("the walkthrough as a ") + c.name,
                          [&] { f.ui.Command3D1->click(); });
            EXPECT_TRUE(f.text6().isEmpty());
            ASSERT_EQ(w.doubles.boxes.shown.size(), 1u);
            EXPECT_EQ(w.doubles.boxes.shown[0].prompt, "cannot find walkthru\\beta file");
        }
        {
            // A fresh disk without writeConfig(), so velmaro.ini is nothing but the file made
            // below.
            MainWindow w;
            w.disk.writeCatalogue({});
            make(c.kind, w.disk.install("velmaro.ini"));
            withinSeconds(10, std::string("start-up with a ") + c.name + " as velmaro.ini",
                          [&] { w.start(); });
            if (readable) {
                QBuffer buffer;
                buffer.setData(version);
                buffer.open(QIODevice::ReadOnly);
                // The same bytes go through the program's own parser, so the test need not know
                // how this machine's version text splits into values.
                const auto expected = common::readConfigValues(buffer);
                ASSERT_TRUE(expected.cdRoot);
                EXPECT_EQ(common::CdRoot, common::rtrim(*expected.cdRoot));
                // Read to its end: two values make a configuration whose CD is not there.
                ASSERT_EQ(w.doubles.boxes.shown.size(), 1u);
                // The box depends on that text: with an installDir value the CD is looked for and
                // missed, without one the configuration counts as not located.
                EXPECT_TRUE(w.doubles.boxes.shown[0].prompt.startsWith(
                    expected.installDir ? "The CD in " : "Unable to locate the file\r\n"));
            } else {
                // Refused as a file, the configuration leaves both values empty and gives one box,
                // not a hang.
                EXPECT_TRUE(common::CdRoot.isEmpty());
                EXPECT_TRUE(common::InstallDir.isEmpty());
                ASSERT_EQ(w.doubles.boxes.shown.size(), 1u);
                EXPECT_TRUE(w.doubles.boxes.shown[0].prompt.startsWith("Unable to locate the file\r\n"));
            }
        }
    }
}

TEST(RegularFile, PipeIsRefusedAtOnceAndProcFilesAreReadToTheirEnd)
{
    using files::ReadFailure;
    QTemporaryDir dir;
    const QString pipe = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ReadFailure why = ReadFailure::None;
    // Nothing ever opens the pipe for writing, so a blocking open would wait for good; the time
    // limit turns that into a failure.
    withinSeconds(10, "opening a pipe", [&] {
        EXPECT_EQ(files::openRegularFile(files::HostPath(pipe)), nullptr);
        EXPECT_FALSE(files::readRegularFile(files::HostPath(pipe), 1024, &why));
    });
    EXPECT_EQ(why, ReadFailure::NotReadable);

    // Reported as size 0, read to the end of its data.
    const QByteArray version = procVersion();
    const auto read = files::readRegularFile(files::HostPath("/proc/version"), 1 << 20, &why);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, version);
    EXPECT_EQ(why, ReadFailure::None);
    // The limit holds past the reported size too.
    EXPECT_FALSE(files::readRegularFile(files::HostPath("/proc/version"), version.size() - 1, &why));
    // The limit is inclusive: a file of exactly that many bytes is read, and one byte less refuses
    // it with TooLarge rather than returning a cut text.
    EXPECT_EQ(why, ReadFailure::TooLarge);
    EXPECT_TRUE(files::readRegularFile(files::HostPath("/proc/version"), version.size()));

    const QString exact = dir.filePath("exact");
    ASSERT_TRUE(testing_support::writeFile(exact, QByteArray(5000, 'x')));
    // The same boundary on an ordinary file, whose reported size is right: 5000 bytes pass a limit
    // of 5000 and fail one of 4999.
    EXPECT_EQ(files::readRegularFile(files::HostPath(exact), 5000)->size(), 5000);
    EXPECT_FALSE(files::readRegularFile(files::HostPath(exact), 4999, &why));
    EXPECT_EQ(why, ReadFailure::TooLarge);
    // A missing file gives the same reason as a pipe, so callers cannot tell the two apart by it.
    EXPECT_EQ(files::readRegularFile(files::HostPath(dir.filePath("empty-name-missing")), 10, &why),
              std::nullopt);
    EXPECT_EQ(why, ReadFailure::NotReadable);

    // No file system holds a NUL in a name; the name must not be read as the part before it.
    EXPECT_EQ(files::openRegularFile(files::HostPath(exact + QChar(u'\0') + "more")), nullptr);
}

} // namespace
