// `tarvolin --setup`: a CD tree or an image of it set up in scratch XDG directories as the CD's
// installer set it up, the refusals that leave nothing behind, a second setup over the first,
// and the command line that leads there.
#include "common/contracts.h"
#include "dialogs/form5.h"
#include "files/dos_path.h"
#include "setup/command_line.h"
#include "setup/setup.h"
#include "support/cd_image.h"
#include "support/main_harness.h"
#include "support/modal_dialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <map>
#include <ostream>

// Runs the setup against a scratch directory and judges it by the bytes left on disk. A test
// builds a CD with makeCd, may pack it with makeImage, passes it to run, then reads the outcome
// back through the Result, installed() and writtenMap(). Refusals are checked by comparing a
// snapshot taken before the call with one taken after it. Further down, the drive map's merging
// and the command line's parsing are called directly, and the built program is run as a child
// process. PrintTo stands outside the unnamed namespace because googletest looks it up in the
// namespace of QString, which is the global one.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using testing_support::Game;
using testing_support::ImageKind;

QByteArray readAll(const QString& path)
{
    // A file that cannot be opened gives a marker instead of an empty array, so a missing file and
    // an empty one compare as different.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file and folder below a directory, with each file's content.
std::map<QString, QByteArray> snapshot(const QString& root)
{
    std::map<QString, QByteArray> out;
    // Hidden brings in dot files, such as a leftover temporary file, and System brings in pipes,
    // which the listing would otherwise pass over.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // Keys are relative to the root. Content is read from regular files alone: opening a pipe
        // that has no writer would block the test for good.
        out[QDir(root).relativeFilePath(path)] = info.isDir()    ? QByteArray("<dir>")
                                                 : info.isFile() ? readAll(path)
                                                                 : QByteArray("<other>");
    }
    return out;
}

// Scratch XDG directories, and CDs made in the same place.
struct Scratch {
    // Must stay declared before places, whose initialiser calls dir.filePath(): members are
    // initialised in the order of their declaration. The directory and all below it go when the
    // Scratch is destroyed.
    QTemporaryDir dir;
    setup::Places places{dir.filePath("data"), dir.filePath("config")};

    QString path(const QString& relative) const { return dir.filePath(relative); }

    // A small CD: the layout's directories, the kit, one overview per game, and the catalogue
    // in lower case one level down, where a CD may keep it.
    QString makeCd(const QString& name, const QStringList& titles,
                   const QString& catalogue = QStringLiteral("Data/tarvolin.mdb"))
    {
        // Each overview is named after the first six characters of the title in upper case, so
        // "Starhopper" gives STARHO.TXT. Titles in one list must differ within those six, or they
        // share one overview file.
        const QString root = path(name);
        std::vector<Game> games;
        for (const QString& title : titles) {
            const QString file = title.left(6).toUpper();
            games.push_back(Game{.title = title, .overview = file});
            EXPECT_TRUE(testing_support::writeFile(root + "/OVERVIEW/" + file + ".TXT", title.toUtf8()));
        }
        // The file name on the CD is in upper case while the content keeps the name as
        // kHexeditFiles spells it. A test can thus tell which kit file a copy came from, whatever
        // the case of its name.
        for (const QString& kit : common::kHexeditFiles)
            EXPECT_TRUE(
                testing_support::writeFile(root + "/HEXEDIT/" + kit.toUpper(), "kit " + kit.toUtf8()));
        // An empty catalogue path makes a CD without one, for tests that place their own or expect
        // it to be missed.
        if (!catalogue.isEmpty()) {
            EXPECT_TRUE(QDir().mkpath(QFileInfo(root + u'/' + catalogue).path()));
            EXPECT_TRUE(testing_support::writeCatalogue(root + u'/' + catalogue, games));
        }
        return root;
    }
    QString makeImage(const QString& tree, ImageKind kind = ImageKind::Joliet)
    {
        // The image lies beside the tree it was made from, and the tree stays, so that tests can
        // still compare installed files with it.
        const QString image = tree + ".iso";
        QString log;
        EXPECT_TRUE(testing_support::makeImage(tree, image, kind, &log)) << log.toStdString();
        return image;
    }
    setup::Result run(const QString& source, const QString& catalogue = QString())
    {
        // The places are the same on each call, so a second run in one test meets what the first
        // one left.
        return setup::setUp({source, catalogue}, places);
    }
    QString installed(const QString& name) const { return places.installDir() + u'/' + name; }
    files::DriveMap writtenMap() const
    {
        // The file the setup wrote is the one source given here; the other two are left empty.
        return files::DriveMap::fromSources({places.drivesConf(), QString(), QString()});
    }
};

// googletest makes a new fixture object for each test, and with it a new scratch directory, so no
// test sees what another installed.
struct Setup : ::testing::Test, Scratch {};

// ---- a CD set up, and the program on it ------------------------------------------------------

enum class Source { Tree, JolietImage, Level1Image };

// The same fixture, run once for each kind of source the CD can come from.
struct SetupFrom : Setup, ::testing::WithParamInterface<Source> {};

TEST_P(SetupFrom, TheInstallerLayoutThatTheProgramStartsOn)
{
    // The mounted tree needs no image tool, so that case runs even where xorriso is missing.
    if (GetParam() != Source::Tree && !testing_support::xorrisoMissing().isEmpty())
        GTEST_SKIP() << testing_support::xorrisoMissing().toStdString();
    const QStringList titles{"Starhopper", "Velma's Revenge", "Thorn Keep"};
    QString source = makeCd("cd", titles);
    // Read before source may be changed to the image's path below, after which Data/tarvolin.mdb
    // could no longer be reached as a file under it.
    const QByteArray catalogue = readAll(source + "/Data/tarvolin.mdb");
    if (GetParam() != Source::Tree)
        source = makeImage(source, GetParam() == Source::Level1Image ? ImageKind::Level1 : ImageKind::Joliet);

    const setup::Result r = run(source);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The copy is byte for byte and takes the upper-case name, although the CD holds the catalogue
    // in lower case one level down.
    EXPECT_EQ(readAll(installed("TARVOLIN.MDB")), catalogue);
    EXPECT_EQ(readAll(installed("velmaro.ini")), "D:\\\r\nC:\\VELMARO\\\r\n");
    const files::DriveMap map = writtenMap();
    EXPECT_EQ(map.root('C'), places.driveC());
    EXPECT_EQ(map.root('D'), source);
    // The drive map has to tell a directory from an image, since the path of the CD is written the
    // same way for both.
    EXPECT_EQ(map.isImage('D'), GetParam() != Source::Tree);
    // One line for each file, naming it.
    ASSERT_EQ(r.written.size(), 3);
    // The order is part of the check: catalogue, then velmaro.ini, then the drive map. The size is
    // asserted first because the indexes below rely on it.
    EXPECT_TRUE(r.written[0].startsWith("wrote " + installed("TARVOLIN.MDB") + ": "))
        << r.written[0].toStdString();
    EXPECT_TRUE(r.written[1].startsWith("wrote " + installed("velmaro.ini") + ": "))
        << r.written[1].toStdString();
    EXPECT_TRUE(r.written[2].startsWith("wrote " + places.drivesConf() + ": ")) << r.written[2].toStdString();
    EXPECT_TRUE(r.written[2].contains(source)) << r.written[2].toStdString();

    // Started in C:\VELMARO\ on that drive map, the main window lists the CD's games, and the
    // kit goes to its default destination.
    testing_support::MainWindow w;
    // The working directory belongs to the whole process. It and the drive map are set before
    // start(), so that the window comes up with both in place.
    QDir::setCurrent(places.installDir());
    files::setDriveMap(map);
    Form1& f = w.start();
    EXPECT_EQ(w.entries(), titles);
    // The message after << is evaluated on failure alone, when there is a first box; on success
    // front() would be called on an empty list.
    EXPECT_TRUE(w.doubles.boxes.shown.empty()) << w.doubles.boxes.shown.front().prompt.toStdString();
    // The first callable finds the open dialog, the second works it, and the third opens it. The
    // click on Command2 has to come from the second, while the dialog is up.
    testing_support::whileOpen<Form5>([&] { return f.hexInstaller(); },
                                      [](Form5& kit) {
                                          EXPECT_EQ(kit.ui.Text2->text(), "C:\\VELMARO\\hexedit");
                                          kit.ui.Command2->click();
                                      },
                                      [&] { f.ui.Hexeditor->trigger(); });
    ASSERT_EQ(w.doubles.boxes.shown.size(), 1u);
    EXPECT_EQ(w.doubles.boxes.shown[0].prompt, "Files copied successfully to: C:\\VELMARO\\hexedit");
    // makeCd gave each kit file its own name as content, so this also shows that no two files were
    // swapped on the way.
    for (const QString& kit : common::kHexeditFiles)
        EXPECT_EQ(readAll(places.installDir() + "/hexedit/" + kit), "kit " + kit.toUtf8())
            << kit.toStdString();
}

INSTANTIATE_TEST_SUITE_P(, SetupFrom,
                         ::testing::Values(Source::Tree, Source::JolietImage, Source::Level1Image),
                         [](const auto& info) {
                             // googletest appends this to the test's name and accepts letters,
                             // digits and underscores there, hence no blanks or hyphens.
                             return info.param == Source::Tree          ? "MountedTree"
                                    : info.param == Source::JolietImage ? "JolietImage"
                                                                        : "Level1Image";
                         });

TEST_F(Setup, TheCatalogueIsFoundInAnyCaseNearestTheRootFirst)
{
    // Where several catalogues lie on a CD, depth decides before the alphabet: ZZZ/TARVOLIN.MDB is
    // one level down and wins over AAA/B/TARVOLIN.MDB, two levels down, though AAA sorts first.
    struct Case {
        const char* name;
        QStringList at; // where catalogues lie; the first is the one expected
    } cases[] = {
        {"at the root", {"TARVOLIN.MDB"}},
        {"at the root in lower case", {"tarvolin.mdb"}},
        {"two levels down in mixed case", {"Install/Disk1/Tarvolin.Mdb"}},
        {"the root's before a deeper one", {"tarvolin.mdb", "AAA/TARVOLIN.MDB"}},
        {"a shallower one before one sorted first", {"ZZZ/TARVOLIN.MDB", "AAA/B/TARVOLIN.MDB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The distance of c from the start of the array numbers the folders cd-0, cd-1 and so on.
        // This needs c to be a reference into the array, not a copy.
        const QString source = makeCd(QStringLiteral("cd-%1").arg(&c - cases), {"A Game"}, QString());
        for (qsizetype i = 0; i < c.at.size(); ++i) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(source + u'/' + c.at[i]).path()));
            // Each catalogue holds a different title, Game 0, Game 1 and so on, so the comparison
            // of bytes below shows which of them was taken.
            ASSERT_TRUE(testing_support::writeCatalogue(source + u'/' + c.at[i],
                                                        {Game{.title = QStringLiteral("Game %1").arg(i)}}));
        }
        const setup::Result r = run(source);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // All cases install to the same places, so from the second on this also needs the earlier
        // case's catalogue to be replaced.
        EXPECT_EQ(readAll(installed("TARVOLIN.MDB")), readAll(source + u'/' + c.at[0]));
        EXPECT_TRUE(r.written[0].endsWith(QDir::toNativeSeparators(source + u'/' + c.at[0])))
            << r.written[0].toStdString();
    }
}

TEST_F(Setup, ANamedCatalogueIsCopiedInPlaceOfTheCdsOwn)
{
    // The CD has a catalogue of its own with another title, so a copy taken from the wrong place
    // would differ.
    const QString source = makeCd("cd", {"On The CD"});
    const QString own = path("converted.db");
    ASSERT_TRUE(testing_support::writeCatalogue(own, {Game{.title = "Converted"}}));
    const setup::Result r = run(source, own);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(readAll(installed("TARVOLIN.MDB")), readAll(own));

    // A Jet file, as the CD's installer copied it, is taken as it is.
    const QString jet = qEnvironmentVariable("TARVOLIN_SHARED_JET") + "/nwind.mdb";
    // By this point the SQLite half has run, and a failure in it is still reported. With the
    // variable unset the path is /nwind.mdb, and the Jet half is skipped unless that exists.
    if (!QFileInfo(jet).isFile())
        GTEST_SKIP() << "TARVOLIN_SHARED_JET holds no nwind.mdb: no reference Jet file";
    // This CD has no catalogue at all: naming one is enough for the setup to go through.
    ASSERT_TRUE(run(makeCd("cd2", {"Other"}, QString()), jet).ok);
    EXPECT_EQ(readAll(installed("TARVOLIN.MDB")), readAll(jet));
}

// ---- refusals --------------------------------------------------------------------------------

TEST_F(Setup, WhatIsNoSuchCdIsRefusedSayingWhatIsMissingAndNothingIsWritten)
{
    // Without xorriso the image cases hand back an empty source and are passed over, while the
    // others still run.
    const bool images = testing_support::xorrisoMissing().isEmpty();
    struct Case {
        const char* name;
        std::function<QString(Scratch&)> source; // "" skips the case
        const char* says;
        // A name inside the scratch directory; the loop turns it into a full path. Left empty, no
        // catalogue is named.
        QString catalogue = QString();
    };
    // Makes a good image and keeps the given share of its bytes. ISO 9660 puts the first volume
    // descriptor at byte 32768, so a share of 0.05 ends before it for any image under 655360
    // bytes, while 0.5 can leave the descriptor in place and lose files behind it.
    const auto cutImage = [](Scratch& t, double keep) {
        const QString image = t.makeImage(t.makeCd("cut", {"A Game"}));
        QFile f(image);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite) && f.resize(qint64(double(f.size()) * keep)));
        return image;
    };
    const Case cases[] = {
        {"an empty directory",
         [](Scratch& t) {
             QDir().mkpath(t.path("empty"));
             return t.path("empty");
         },
         "it holds none of the CD's directories overview, walkthru, cheat, utility or hexedit"},
        {"a file of random bytes",
         [](Scratch& t) {
             QByteArray noise(256 * 1024, '\0');
             // The bytes come from a formula, so each run gets the same file: index 1 gives 7919
             // >> 3 = 989, stored as its low byte 0xDD. At 256 KiB the file reaches well past the
             // place of a volume descriptor.
             for (qsizetype i = 0; i < noise.size(); ++i)
                 noise[i] = char((i * 7919) >> 3);
             testing_support::writeFile(t.path("noise.iso"), noise);
             return t.path("noise.iso");
         },
         "it is no readable ISO 9660 image"},
        {"an image cut in half", [&](Scratch& t) { return images ? cutImage(t, 0.5) : QString(); },
         "it is no readable ISO 9660 image (is truncated)"},
        {"an image cut before its volume descriptor",
         [&](Scratch& t) { return images ? cutImage(t, 0.05) : QString(); },
         "it is no readable ISO 9660 image"},
        {"a catalogue of garbage",
         [](Scratch& t) {
             // Made without a catalogue first, so that the garbage at the root is the one
             // candidate to be found.
             const QString cd = t.makeCd("cd", {"A Game"}, QString());
             testing_support::writeFile(cd + "/TARVOLIN.MDB", QByteArray(4096, 'x'));
             return cd;
         },
         "is neither a Jet nor a SQLite database"},
        {"a SQLite catalogue cut short",
         [](Scratch& t) {
             const QString cd = t.makeCd("cd", {"A Game", "Another", "A Third"});
             QFile f(cd + "/Data/tarvolin.mdb");
             // The first half keeps the header of a SQLite file, so looking at the header alone
             // would not reveal the cut.
             EXPECT_TRUE(f.open(QIODevice::ReadWrite) && f.resize(f.size() / 2));
             return cd;
         },
         "is neither a Jet nor a SQLite database, or it is cut short"},
        {"an empty catalogue in an image",
         [&](Scratch& t) {
             if (!images)
                 return QString();
             const QString cd = t.makeCd("cd", {"A Game"}, QString());
             // A file of no bytes, which has no header to recognise; here it must be noticed
             // through the image.
             testing_support::writeFile(cd + "/TARVOLIN.MDB", QByteArray());
             return t.makeImage(cd);
         },
         "is neither a Jet nor a SQLite database"},
        {"a CD without its catalogue", [](Scratch& t) { return t.makeCd("cd", {"A Game"}, QString()); },
         "TARVOLIN.MDB is not on it; name the catalogue with --catalogue FILE"},
        {"a source that is not there", [](Scratch& t) { return t.path("nowhere"); },
         "there is no such file or directory"},
        {"a pipe",
         [](Scratch& t) {
             ::mkfifo(QFile::encodeName(t.path("fifo")).constData(), 0600);
             // Nobody writes to the pipe, so a setup that opened it for reading in the plain way
             // would hang here instead of refusing.
             return t.path("fifo");
         },
         "it is neither a directory nor an image file"},
        {"a named catalogue that is a pipe",
         [](Scratch& t) {
             ::mkfifo(QFile::encodeName(t.path("fifo.mdb")).constData(), 0600);
             // The CD itself is in order, so the refusal can come from the named catalogue alone.
             return t.makeCd("cd", {"A Game"});
         },
         "cannot read the catalogue", QStringLiteral("fifo.mdb")},
        {"a drive map that is a directory",
         [](Scratch& t) {
             // Puts a directory where the drive map's file belongs. The CD is good, so the setup
             // must notice this before it installs anything.
             QDir().mkpath(t.places.drivesConf());
             return t.makeCd("cd", {"A Game"});
         },
         "drives.conf is there and is no regular file"},
        {"a CD whose path the drive map cannot hold", [](Scratch& t) { return t.makeCd("cd ", {"A Game"}); },
         "the drive map cannot hold a path that begins or ends with a blank"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a Scratch of its own in place of the fixture's, so files left by one case
        // cannot satisfy or spoil the next.
        Scratch t;
        const QString source = c.source(t);
        if (source.isEmpty())
            continue;
        // Taken after the source is made and before the setup runs, so the CD and whatever the
        // case prepared count as already there.
        const auto before = snapshot(t.dir.path());
        const setup::Result r =
            setup::setUp({source, c.catalogue.isEmpty() ? QString() : t.path(c.catalogue)}, t.places);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(QLatin1String(c.says))) << r.error.toStdString();
        EXPECT_TRUE(r.written.isEmpty());
        // The snapshot spans the CD as well as the data and config directories, so a change to the
        // source would show up too.
        EXPECT_EQ(snapshot(t.dir.path()), before);
    }
}

TEST_F(Setup, AFolderThatCannotBeMadeUndoesTheFoldersMadeBeforeIt)
{
    const QString source = makeCd("cd", {"A Game"});
    // A regular file at the config path makes it impossible to create a folder there, while the
    // data side can still be made.
    ASSERT_TRUE(testing_support::writeFile(path("config"), "a file where the folder goes"));
    const auto before = snapshot(dir.path());
    const setup::Result r = run(source);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("the folder cannot be made; nothing was changed")) << r.error.toStdString();
    // Folders count in the snapshot, so even an empty one left behind under data would fail this.
    EXPECT_EQ(snapshot(dir.path()), before);
}

// ---- a second setup --------------------------------------------------------------------------

TEST_F(Setup, ASecondSetupReplacesOnlyWhatTheFirstWrote)
{
    // The second CD is an image, so this test cannot do without the tool.
    if (!testing_support::xorrisoMissing().isEmpty())
        GTEST_SKIP() << testing_support::xorrisoMissing().toStdString();
    ASSERT_TRUE(run(makeCd("first", {"First Game"})).ok);
    // The user's own: a kit copied in, and drives of their own around the setup's lines.
    ASSERT_TRUE(testing_support::writeFile(installed("hexedit/HEX.CFG"), "mine"));
    QByteArray map = readAll(places.drivesConf());
    // The setup's C and D lines now stand between two foreign ones, the last with a lower-case
    // letter, blanks and a comment. A map that was parsed and written out afresh would lose that
    // form.
    map = "# my drives\nE=/mnt/e\n" + map + "f = /mnt/f   # the floppy\n";
    ASSERT_TRUE(testing_support::writeFile(places.drivesConf(), map));

    const QString second = makeImage(makeCd("second", {"Second Game", "Third Game"}));
    const setup::Result r = run(second);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.written.size(), 3);
    // Compared with the tree that the image was made from.
    EXPECT_EQ(readAll(installed("TARVOLIN.MDB")), readAll(path("second/Data/tarvolin.mdb")));
    EXPECT_EQ(readAll(installed("velmaro.ini")), "D:\\\r\nC:\\VELMARO\\\r\n");
    EXPECT_EQ(readAll(installed("hexedit/HEX.CFG")), "mine");
    // C and D are replaced where they stood, and the lines around them come back byte for byte.
    EXPECT_EQ(readAll(places.drivesConf()), "# my drives\nE=/mnt/e\nC=" + places.driveC().toUtf8() +
                                                "\nD=" + second.toUtf8() + "\nf = /mnt/f   # the floppy\n");
    // The hexedit folder is left out by the Files filter, and Hidden lets a dot file show. The
    // extra parentheses keep the commas of the list from splitting the macro's arguments.
    const QStringList files = QDir(places.installDir()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(files, (QStringList{"TARVOLIN.MDB", "velmaro.ini"})) << "no temporary file is left";
}

// ---- the drive map's lines -------------------------------------------------------------------

TEST(DrivesConf, TheSetupsLettersReplaceTheirLinesAndEveryOtherLineStays)
{
    // Letters without a line in the file are appended in this order, C before D.
    const std::vector<std::pair<QChar, QString>> cd{{u'C', "/h/c"}, {u'D', "/media/cd"}};
    // The first line for a letter is replaced where it stands and later ones are dropped: C=/a,
    // D=/b, c=/x, D=/y becomes two lines. A letter matches in either case and with blanks around
    // it. Replaced and added lines end in LF, even in a file whose other lines end in CR LF.
    struct Case {
        const char* name;
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {"no file yet", "", "C=/h/c\nD=/media/cd\n"},
        {"other drives and comments stay", "# mine\nE=/e\n\n", "# mine\nE=/e\n\nC=/h/c\nD=/media/cd\n"},
        {"a line for the letter is replaced where it is", "d = /old # cd\nE=/e\n",
         "D=/media/cd\nE=/e\nC=/h/c\n"},
        {"later lines for the same letter go", "C=/a\nD=/b\nc=/x\nD=/y\n", "C=/h/c\nD=/media/cd\n"},
        {"a commented-out line is no entry", "#D=/b\nX#D=/b\n", "#D=/b\nX#D=/b\nC=/h/c\nD=/media/cd\n"},
        {"a last line without its end", "E=/e", "E=/e\nC=/h/c\nD=/media/cd\n"},
        {"CR LF lines are kept as they are", "E=/e\r\nD=/b\r\n", "E=/e\r\nD=/media/cd\nC=/h/c\n"},
        {"a line that names no letter stays", "CD=/x\n=/y\nnonsense\n",
         "CD=/x\n=/y\nnonsense\nC=/h/c\nD=/media/cd\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(setup::mergeDrivesConf(c.before, cd), c.after) << c.name;
}

TEST(DrivesConf, EveryPathItTakesReadsBackThroughTheDriveMap)
{
    QTemporaryDir dir;
    // A # is held when no blank comes before it, as in /x/a#b, but not after a blank, where the
    // map would read it as the start of a comment. A blank at the end, a tab and a line break
    // cannot be held either.
    struct Case {
        QString path;
        bool held;
    } cases[] = {
        {"/media/cdrom", true},      {"/home/a b/Tarvolin CD", true}, {"/x/a#b/c=d", true},
        {"/x/Café Lumière/€", true}, {"/x/with # comment", false},    {"/x/trailing ", false},
        {"/x/tab\there", false},     {"/x/line\nbreak", false},
    };
    for (const Case& c : cases) {
        // The function returns the reason for a refusal, so an empty string means that the path
        // can be written.
        EXPECT_EQ(setup::drivesConfCannotHold(c.path).isEmpty(), c.held) << c.path.toStdString();
        if (!c.held)
            continue;
        const QString conf = dir.filePath("drives.conf");
        ASSERT_TRUE(testing_support::writeFile(conf, setup::mergeDrivesConf("E=/e\n", {{u'D', c.path}})));
        // Writing alone proves little: the reader must arrive at the same path, including accented
        // letters and blanks inside it.
        EXPECT_EQ(files::DriveMap::fromSources({conf, QString(), QString()}).root('D'), c.path);
    }
}

// ---- the command line ------------------------------------------------------------------------

TEST(CommandLine, OptionsOfOursAndOfQt)
{
    using A = setup::CommandLine::Action;
    // The arguments come without the program's name, so an empty list means a plain run. The
    // defaults let a row leave out what should stay empty. Help wins over --setup, yet the source
    // is still filled in, as the row with -h shows.
    struct Case {
        QStringList args;
        A action;
        QString source = QString();
        QString catalogue = QString();
        QString error = QString();
    } cases[] = {
        {{}, A::Run},
        {{"-platform", "offscreen"}, A::Run},
        {{"--platform", "offscreen", "-style=fusion", "-reverse"}, A::Run},
        {{"-qwindowgeometry", "640x480", "-stylesheet", "x.qss", "-qmljsdebugger=port:1"}, A::Run},
        {{"--help"}, A::Help},
        {{"-h", "--setup", "/cd"}, A::Help, "/cd"},
        {{"--version"}, A::Version},
        {{"--setup", "/media/cdrom"}, A::Setup, "/media/cdrom"},
        {{"--setup=/isos/t.iso", "--catalogue", "/x/T.MDB"}, A::Setup, "/isos/t.iso", "/x/T.MDB"},
        {{"--catalogue=/x/T.MDB", "--setup", "/cd", "-platform", "offscreen"}, A::Setup, "/cd", "/x/T.MDB"},
        {{"--bogus"}, A::Error, {}, {}, "unknown option --bogus"},
        {{"-x"}, A::Error, {}, {}, "unknown option -x"},
        {{"a-file"}, A::Error, {}, {}, "unexpected argument a-file"},
        {{"-platform"}, A::Error, {}, {}, "-platform needs a value"},
        {{"--setup"}, A::Error, {}, {}, "--setup needs a SOURCE: the mounted CD or an image of it"},
        {{"--setup="}, A::Error, {}, {}, "--setup needs a SOURCE: the mounted CD or an image of it"},
        {{"--setup", "/a", "--setup", "/b"}, A::Error, {}, {}, "--setup is given twice"},
        {{"--catalogue", "/x"}, A::Error, {}, {}, "--catalogue goes with --setup"},
    };
    for (const Case& c : cases) {
        const setup::CommandLine line = setup::parseCommandLine(c.args);
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.source, c.source);
        EXPECT_EQ(line.catalogue, c.catalogue);
        // Compared in full, so a row without an error text also checks that none was reported.
        EXPECT_EQ(line.error, c.error);
    }
}

// How a run of the program ended. A status of -1 stands for a run that did not start, did not end
// in time or crashed; the output is filled in once it has ended.
struct Ran {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

Ran runProgram(const QStringList& args,
               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    // The program is expected in the same directory as the test's own executable.
    p.start(QCoreApplication::applicationDirPath() + "/tarvolin", args);
    Ran r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        // Waits for the killed process to be gone, so that the QProcess is not destroyed while it
        // still runs.
        p.waitForFinished();
        return r;
    }
    // After a crash exitCode() means nothing, so it is replaced by -1, which no expected status
    // matches.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

TEST(CommandLine, TheProgramAnswersHelpVersionAndAWrongOption)
{
    const Ran help = runProgram({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, setup::usageText().toUtf8());
    EXPECT_EQ(help.err, "");
    const Ran version = runProgram({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "tarvolin " + QByteArray(TARVOLIN_TEST_VERSION) + "\n");
    const Ran wrong = runProgram({"--bogus"});
    // A wrong command line ends with 2, while a setup that is refused ends with 1, so a script can
    // tell them apart. Errors leave standard output empty.
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(wrong.err, "tarvolin: unknown option --bogus\n\n" + setup::usageText().toUtf8());
}

TEST(CommandLine, QtsPlatformOptionStillReachesQt)
{
    // Without a display Qt cannot start on its default platform; the option gives it one.
    QTemporaryDir dir;
    // These variables would choose a platform or a display by themselves, and the test would then
    // pass even if the option were lost on its way.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.start(QCoreApplication::applicationDirPath() + "/tarvolin", {"-platform", "offscreen"});
    // Needed before the next check: waitForFinished also returns false for a process that never
    // started, which would pass for one that stays up.
    ASSERT_TRUE(p.waitForStarted());
    // It stays up, showing its window, until it is ended.
    EXPECT_FALSE(p.waitForFinished(3000)) << p.readAllStandardError().toStdString();
    p.kill();
    p.waitForFinished();
}

TEST_F(Setup, TheProgramSaysWhatItWroteOrWhyItWroteNothing)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the child at the fixture's own directories, so that installed() and writtenMap() look
    // where the program wrote, and the setup stays away from the user's real files.
    env.insert("XDG_DATA_HOME", places.dataHome);
    env.insert("XDG_CONFIG_HOME", places.configHome);
    const QString source = makeCd("cd", {"A Game"});

    const Ran done = runProgram({"--setup", source}, env);
    EXPECT_EQ(done.status, 0) << done.err.toStdString();
    const QList<QByteArray> lines = done.out.split('\n');
    // Three lines, each ended by a line break, split into four pieces, the last of them empty.
    ASSERT_EQ(lines.size(), 4) << done.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("wrote " + installed("TARVOLIN.MDB").toUtf8()));
    EXPECT_EQ(done.err, "");
    EXPECT_EQ(writtenMap().root('D'), source);

    // The refusal names the source and the reason on standard error and leaves standard output
    // empty, so no "wrote" line can appear for a setup that did nothing.
    const Ran refused = runProgram({"--setup", path("nowhere")}, env);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "tarvolin: cannot set up from " + path("nowhere").toUtf8() +
                               ": there is no such file or directory\n");
}

} // namespace
