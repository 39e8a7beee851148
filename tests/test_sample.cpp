// The bundled sample as the build made it: the catalogue read through the program's own data
// control, the CD tree as bytes, and the launcher's answer when there is no display.
#include "catalogue/data_control.h"
#include "common/contracts.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Test programs live in <build>/bin; the sample is made into <build>/sample.
QDir buildDir()
{
    // Starts from the program's own directory, not the working directory, so the tests can be run
    // from anywhere.
    QDir dir(QCoreApplication::applicationDirPath());
    dir.cdUp();
    return dir;
}

QString samplePath(const QString& name) { return buildDir().filePath(QStringLiteral("sample/") + name); }

// A path below the CD root, each component matched without case and without trailing blanks,
// as the program looks for it; "" when some component is not there.
QString onCd(const QString& dosPath)
{
    // Walks down one component at a time, keeping the real name found on disk: for "utility\TOOL
    // \velma.txt" the middle part is cut to "TOOL", then matched against the entries of the
    // utility directory.
    QString at = samplePath(QStringLiteral("cd"));
    // Taken by value because the loop below shortens it.
    for (QString part : dosPath.split(u'\\')) {
        while (part.endsWith(u' '))
            part.chop(1);
        QString found;
        for (const QString& entry : QDir(at).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (entry.compare(part, Qt::CaseInsensitive) == 0)
                found = entry;
        // One unmatched component ends the search, so a caller never gets a path that is right
        // just part of the way.
        if (found.isEmpty())
            return {};
        at += u'/' + found;
    }
    // The result may be a directory as well as a file; callers that need a file check for it.
    return at;
}

// Counts the rows a query gives. A failed refresh returns -1, which lies below any lower bound
// used here and so fails the check, while an empty result is an honest 0.
int countRows(const QString& recordSource)
{
    catalogue::DataControl data;
    data.setDatabaseName(samplePath(QStringLiteral("TARVOLIN.MDB")));
    data.setRecordSource(recordSource);
    if (!data.refresh())
        return -1;
    int n = 0;
    for (; !data.eof(); data.moveNext())
        ++n;
    return n;
}

TEST(SampleCatalogue, HoldsTheRowsThatTheProgramIsTestedWith)
{
    catalogue::DataControl data;
    data.setDatabaseName(samplePath(QStringLiteral("TARVOLIN.MDB")));
    data.setRecordSource(common::kTable);
    ASSERT_TRUE(data.refresh()) << "cannot read " << qPrintable(data.databaseName());
    // Publisher is read by position as field 9, so the table needs at least columns 0 to 9.
    ASSERT_GE(data.columnCount(), 10);

    int titled = 0, untitled = 0, titlesWithApostrophe = 0, withPublisher = 0;
    QSet<QString> titles, duplicates, publishers, categories, systems;
    for (; !data.eof(); data.moveNext()) {
        const auto title = data.field(0);
        const auto publisher = data.field(9);
        // A title without a value is counted apart from the rest and stays out of the set, so
        // several of them do not pass for duplicates.
        if (!title) {
            ++untitled;
        } else {
            ++titled;
            // Adds a bool, so a title counts once however many apostrophes it has.
            titlesWithApostrophe += title->contains(u'\'');
            // Looked up before it is inserted, or each title would be its own duplicate.
            if (titles.contains(*title))
                duplicates << *title;
            titles << *title;
        }
        // A missing publisher and an empty one both count as none.
        if (publisher && !publisher->isEmpty()) {
            ++withPublisher;
            publishers << *publisher;
        }
        // A missing value goes in as an empty string. For systems, that would break the exact
        // comparison below.
        categories << data.field(QStringLiteral("category")).value_or(QString());
        systems << data.field(QStringLiteral("Winordos")).value_or(QString());
    }
    EXPECT_GE(titled, 40);
    EXPECT_GE(untitled, 1);
    EXPECT_FALSE(duplicates.isEmpty());
    EXPECT_GE(titlesWithApostrophe, 2);
    EXPECT_GE(publishers.size(), 12);
    EXPECT_GE(withPublisher, 37);
    EXPECT_TRUE(std::any_of(publishers.begin(), publishers.end(),
                            [](const QString& p) { return p.contains(u'\''); }));
    // Exact equality, so one row with another value, or with none, fails the test.
    EXPECT_EQ(systems, (QSet<QString>{QStringLiteral("DOS"), QStringLiteral("Win")}));
    const QSet<QString> menu = {"Action",       "Adventure",  "Arcade", "Mind",    "Puzzle",
                                "Role Playing", "Simulation", "Sports", "Strategy"};
    // Asks whether menu is a subset of categories. The next check takes the menu away and wants
    // something left over.
    EXPECT_TRUE(categories.contains(menu));
    EXPECT_FALSE((categories - menu).isEmpty()) << "a category outside the menu";
}

TEST(SampleCatalogue, EveryMenuQueryFindsGames)
{
    // Both bounds are inclusive: Mind, with 1 and 1, must find exactly one game, while the others
    // leave room for the sample to grow up to 99.
    struct Query {
        QString source;
        int atLeast, atMost;
    };
    const Query queries[] = {
        {common::categorySource(QStringLiteral("Action")), 2, 99},
        {common::categorySource(QStringLiteral("Adventure")), 2, 99},
        {common::categorySource(QStringLiteral("Arcade")), 2, 99},
        {common::categorySource(QStringLiteral("Mind")), 1, 1},
        {common::categorySource(QStringLiteral("Puzzle")), 1, 99},
        {common::categorySource(QStringLiteral("Role Playing")), 2, 99},
        {common::categorySource(QStringLiteral("Simulation")), 2, 99},
        {common::categorySource(QStringLiteral("Sports")), 2, 99},
        {common::categorySource(QStringLiteral("Strategy")), 2, 99},
        {common::kDosSource, 10, 99},
        {common::kWinSource, 10, 99},
        {common::publisherSource(QStringLiteral("D'Arcy & Sons")), 2, 99},
    };
    // EXPECT rather than ASSERT, so one failing query does not hide the results of those after it.
    for (const Query& q : queries) {
        const int n = countRows(q.source);
        EXPECT_GE(n, q.atLeast) << qPrintable(q.source);
        EXPECT_LE(n, q.atMost) << qPrintable(q.source);
    }
}

TEST(SampleCd, TextsAreWindows1252WithCrLf)
{
    int texts = 0, withEAcute = 0;
    QDirIterator it(samplePath(QStringLiteral("cd")), {QStringLiteral("*.txt")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        // Opened without QIODevice::Text, which would turn CR LF into LF while reading and hide
        // what is checked here.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(path);
        const QByteArray bytes = f.readAll();
        ++texts;
        // é is the single byte E9 in Windows-1252 but the pair C3 A9 in UTF-8. At least one file
        // must have the first, and none may have the second.
        withEAcute += bytes.contains('\xE9');
        EXPECT_FALSE(bytes.contains("\xC3\xA9")) << "UTF-8 left in " << qPrintable(path);
        // Checks the pairing from both sides: an LF needs a CR before it and a CR needs an LF
        // after it. The index tests come first, so an LF at the start or a CR at the end fails
        // without reading outside the array.
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\n') {
                ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF in " << qPrintable(path);
            }
            if (bytes[i] == '\r') {
                ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n')
                    << "lone CR in " << qPrintable(path);
            }
        }
    }
    EXPECT_GE(texts, 80);
    EXPECT_GE(withEAcute, 1);
}

TEST(SampleCd, HoldsWhatTheCatalogueAndTheMenusPointAt)
{
    enum class Is { File, Empty, Missing };
    struct Entry {
        const char* path;
        Is is;
    };
    const Entry entries[] = {
        {"overview\\starhop.txt", Is::File}, // other case than on the CD
        {"overview\\MOONMINE.txt", Is::Missing}, // a game without an overview
        {"overview\\CUBECASC.txt", Is::Empty},
        {"walkthru\\ADVENT\\MISTFALL.txt", Is::File},
        {"walkthru\\MISTFALW.txt", Is::Missing},
        {"cheat\\velmarev.txt", Is::File},
        {"cheat\\RALLY.txt", Is::Missing},
        {"utility\\TOOL  \\velma.txt", Is::File},
        {"utility\\saveed\\velma.txt", Is::File},
        {"utility\\MAPS\\velma.txt", Is::Empty},
        {"utility\\EDITOR\\velma.txt", Is::Missing},
        {"hexread.txt", Is::File},
        {"help.txt", Is::File},
        {"vfw11e\\setup.exe", Is::File},
        {"catalog.exe", Is::File},
    };
    for (const Entry& e : entries) {
        const QString path = onCd(QString::fromLatin1(e.path));
        const QFileInfo info(path);
        // The order decides: a path not found, or one that is a directory, is Missing before its
        // size is asked for, so Empty means a real file of 0 bytes.
        const Is is = path.isEmpty() || !info.isFile() ? Is::Missing
                      : info.size() == 0               ? Is::Empty
                                                       : Is::File;
        // Compared as ints so that a failure prints plain numbers: 0 is File, 1 is Empty, 2 is
        // Missing.
        EXPECT_EQ(int(is), int(e.is)) << e.path;
    }
    for (const QString& name : common::kHexeditFiles)
        EXPECT_FALSE(onCd(QStringLiteral("hexedit\\") + name).isEmpty()) << qPrintable(name);

    // At least 204800 bytes, which gives a really long text. A path that is not found has size 0
    // and fails here too.
    EXPECT_GE(QFileInfo(onCd(QStringLiteral("walkthru\\THORNKEP.txt"))).size(), 200 * 1024);

    QFile wav(onCd(QStringLiteral("intro.wav")));
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    // 44 bytes hold the plain WAV header: 12 for RIFF, 24 for the format chunk and 8 for the head
    // of the data chunk. The offsets below rely on that layout.
    const QByteArray h = wav.read(44);
    ASSERT_EQ(h.size(), 44);
    EXPECT_TRUE(h.startsWith("RIFF") && h.mid(8, 8) == "WAVEfmt ");
    EXPECT_EQ(qFromLittleEndian<quint16>(h.constData() + 20), 1); // PCM
    EXPECT_EQ(qFromLittleEndian<quint16>(h.constData() + 34), 16);
    // Data bytes at offset 40 divided by bytes per second at offset 28: 66150 / 44100 gives 1.5.
    // The cast matters, since whole-number division would give 1 and fail the check for more than
    // 1.0.
    const double seconds = double(qFromLittleEndian<quint32>(h.constData() + 40)) /
                           qFromLittleEndian<quint32>(h.constData() + 28);
    EXPECT_GT(seconds, 1.0);
    EXPECT_LT(seconds, 2.0);
}

TEST(SampleLauncher, WithoutADisplaySaysHowToRunOnAVirtualOne)
{
    const QString launcher = buildDir().filePath(QStringLiteral("bin/tarvolin-run"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both variables have to go, as either could lead to a display. The rest of the environment is
    // kept for the launcher to run in.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    p.setProcessEnvironment(env);
    // Joins standard error to standard output, so the test does not depend on which of them the
    // message is written to.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(launcher, {});
    // Also false when the launcher could not be started, and its path is then printed.
    ASSERT_TRUE(p.waitForFinished(10000)) << qPrintable(launcher);
    const QString said = QString::fromLocal8Bit(p.readAll());
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(said.startsWith(QStringLiteral("No display found. To run on a virtual one:\n")))
        << qPrintable(said);
    // The suggested command must end in the launcher's full path, so that it can be pasted and run
    // from any directory.
    EXPECT_TRUE(said.contains(QStringLiteral("xvfb-run -a -s \"-screen 0 1024x768x24\" ") + launcher))
        << qPrintable(said);
}

} // namespace
