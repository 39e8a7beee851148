// TARVOLIN.MDB is a name from outside: whatever stands under it (a pipe, a device, a directory,
// a link loop) is at worst a catalogue that cannot be opened, never a hang; and the file read is
// the one that was checked, even if another is put under the name afterwards.
#include "catalogue/catalogue.h"
#include "catalogue/data_control.h"
#include "support/main_harness.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using catalogue::Catalogue;
using catalogue::DataControl;
using testing_support::Game;

namespace {

// Runs `step` on this thread; a watchdog ends the whole test program if it has not returned
// in time, since a thread blocked in open() cannot be woken.
void within(int ms, const std::string& what, const std::function<void()>& step)
{
    // The watchdog captures these three by reference, so they must outlive it; the join at the end
    // ensures that.
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::thread watchdog([&] {
        std::unique_lock guard(lock);
        // The predicate makes the order irrelevant: if the step finishes before the watchdog
        // starts waiting, finished is already true and the wait returns at once, and a spurious
        // wake-up goes back to waiting.
        if (!done.wait_for(guard, std::chrono::milliseconds(ms), [&] { return finished; })) {
            std::fprintf(stderr, "HANG: %s did not return within %d ms\n", what.c_str(), ms);
            std::fflush(stderr);
            // _Exit runs no destructors or exit handlers, so nothing here waits for the stuck
            // thread. It flushes no streams either, hence the explicit fflush above.
            std::_Exit(3);
        }
    });
    step();
    {
        // Setting the flag under the mutex keeps the watchdog from testing it as false and then
        // missing the notification, which would end the program although the step had returned.
        const std::lock_guard guard(lock);
        finished = true;
    }
    done.notify_one();
    watchdog.join();
}

// Gives the path of a reference file in the directory named by TARVOLIN_SHARED_JET, or an empty
// string when the variable is unset or the file does not exist; the caller skips its test on
// empty.
QString sharedJet(const char* name)
{
    const QByteArray dir = qgetenv("TARVOLIN_SHARED_JET");
    const QString path = QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name));
    // The test for an empty dir matters because QDir takes an empty path as the current directory,
    // where a file of the same name could be found by chance.
    return !dir.isEmpty() && QFile::exists(path) ? path : QString();
}

// One kind of thing to put under the catalogue's name. make returns true on success and needs a
// path where nothing exists yet.
struct NotAFile {
    const char* name;
    std::function<bool(const QString& path)> make;
};

std::vector<NotAFile> notFiles()
{
    // The cases go wrong in different ways: opening a pipe for reading waits for a writer,
    // /dev/zero never reaches an end, and a link to itself cannot be resolved. The /proc file is
    // the odd one, since stat reports it as a regular file of size 0. Links stand in for device
    // nodes because creating a real node needs privileges.
    return {
        {"a named pipe",
         [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0644) == 0; }},
        {"a directory", [](const QString& p) { return QDir().mkdir(p); }},
        {"a device", [](const QString& p) { return QFile::link(QStringLiteral("/dev/zero"), p); }},
        {"a terminal-like device",
         [](const QString& p) { return QFile::link(QStringLiteral("/dev/tty"), p); }},
        {"a /proc file",
         [](const QString& p) { return QFile::link(QStringLiteral("/proc/self/status"), p); }},
        {"a symbolic link loop", [](const QString& p) { return QFile::link(p, p); }},
    };
}

} // namespace

TEST(CatalogueFile, WhatIsNoRegularFileIsNoCatalogueAndNoWait)
{
    for (const NotAFile& c : notFiles()) {
        // Each case gets its own directory, because neither mkfifo, mkdir nor link replaces an
        // existing entry.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("TARVOLIN.MDB"));
        ASSERT_TRUE(c.make(path)) << c.name;
        within(5000, c.name, [&] {
            // The same path goes through format detection, Catalogue::open and the data control in
            // turn, so each of them has to return, and all within the one time limit.
            EXPECT_EQ(catalogue::detectCatalogueFormat(files::HostPath(path)),
                      catalogue::CatalogueFormat::None)
                << c.name;
            EXPECT_EQ(Catalogue::open(files::HostPath(path)), nullptr) << c.name;
            DataControl data;
            data.setDatabaseName(path);
            EXPECT_FALSE(data.refresh()) << c.name;
            EXPECT_TRUE(data.eof()) << c.name;
        });
    }
}

TEST(CatalogueFile, StartUpGoesOnPastACatalogueThatIsNoFile)
{
    for (const NotAFile& c : notFiles()) {
        testing_support::MainWindow w;
        // The config, the CD text and the odd catalogue entry are all put in place before start(),
        // so that start-up meets them.
        w.disk.writeConfig();
        w.disk.writeCdFile("overview/velma.txt", "Velma\r\n");
        ASSERT_TRUE(c.make(w.disk.install(QStringLiteral("TARVOLIN.MDB")))) << c.name;
        within(10000, c.name, [&] {
            Form1& f = w.start();
            EXPECT_TRUE(f.isVisible()) << c.name;
            // The overview text on the CD does not fill the list by itself; without a catalogue it
            // stays empty.
            EXPECT_EQ(f.ui.List1->count(), 0) << c.name;
            EXPECT_TRUE(w.doubles.boxes.shown.empty()) << c.name; // no catalogue is no message
            EXPECT_EQ(f.ui.Text2->toPlainText(), "List of Games") << c.name;
        });
    }
}

TEST(CatalogueFile, ASqliteFileSwappedAfterTheCheckIsNotRead)
{
    struct Swap {
        const char* name;
        std::function<bool(const QString& path, const QString& other)> put;
    };
    const Swap swaps[] = {
        {"a named pipe",
         [](const QString& p, const QString&) {
             return ::mkfifo(QFile::encodeName(p).constData(), 0644) == 0;
         }},
        {"another catalogue", [](const QString& p, const QString& other) { return QFile::rename(other, p); }},
    };
    for (const Swap& s : swaps) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("TARVOLIN.MDB"));
        ASSERT_TRUE(testing_support::writeCatalogue(path, {Game{.title = QStringLiteral("Velma's Revenge")},
                                                           Game{.title = QStringLiteral("Harbour Lights")}}));
        const QString other = dir.filePath(QStringLiteral("OTHER.MDB"));
        ASSERT_TRUE(testing_support::writeCatalogue(other, {Game{.title = QStringLiteral("Impostor")}}));

        // The catalogue is opened while the name still leads to the real file. The rename below
        // moves only the name, so whatever was opened here still refers to the same file.
        std::unique_ptr<Catalogue> catalogue = Catalogue::open(files::HostPath(path));
        ASSERT_NE(catalogue, nullptr) << s.name;
        // Now the name holds something else.
        ASSERT_TRUE(QFile::rename(path, dir.filePath(QStringLiteral("away.mdb")))) << s.name;
        // The name is free by now, as both ways need: mkfifo fails on an existing name and
        // QFile::rename does not overwrite.
        ASSERT_TRUE(s.put(path, other)) << s.name;
        // A failed ASSERT inside the lambda leaves only the lambda, so the loop still goes on to
        // the next swap.
        within(5000, s.name, [&] {
            const auto rows = catalogue->run(QStringLiteral("tarvolin"));
            ASSERT_NE(rows, nullptr) << s.name;
            // Two rows identify the original file, since the catalogue put in its place holds only
            // one.
            ASSERT_EQ(rows->rowCount(), 2) << s.name;
            EXPECT_EQ(rows->value(1, 0), QStringLiteral("Harbour Lights")) << s.name;
            // A table looked for again is looked for in the same file.
            EXPECT_EQ(catalogue->run(QStringLiteral("missing")), nullptr) << s.name;
            // The title is stored as 'Harbour Lights', so one row also shows that the comparison
            // ignores case. The other catalogue would give none.
            const auto again =
                catalogue->run(QStringLiteral("select title from TARVOLIN where title = 'harbour lights'"));
            ASSERT_NE(again, nullptr) << s.name;
            EXPECT_EQ(again->rowCount(), 1) << s.name;
        });
    }
}

TEST(CatalogueFile, AJetFileSwappedAfterTheCheckIsTheOneTheHelperReads)
{
    const QString nwind = sharedJet("nwind.mdb");
    if (nwind.isEmpty())
        GTEST_SKIP() << "TARVOLIN_SHARED_JET is not set or missing: no reference Jet files";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("TARVOLIN.MDB"));
    ASSERT_TRUE(QFile::copy(nwind, path));
    std::unique_ptr<Catalogue> catalogue = Catalogue::open(files::HostPath(path));
    ASSERT_NE(catalogue, nullptr);
    EXPECT_EQ(catalogue->format(), catalogue::CatalogueFormat::Jet3);
    ASSERT_TRUE(QFile::rename(path, dir.filePath(QStringLiteral("away.mdb"))));
    // With a pipe under the name, a load that opened the path again for reading would block until
    // the time limit instead of failing quietly.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    within(20000, "the Jet load", [&] {
        const auto rows = catalogue->run(QStringLiteral("customers"));
        ASSERT_NE(rows, nullptr);
        EXPECT_EQ(rows->rowCount(), 91);
        EXPECT_EQ(rows->value(0, 0), QStringLiteral("ALFKI"));
    });
}

TEST(CatalogueFile, AWholeLargeTableReadInPartsIsTheSameAsOneScan)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("TARVOLIN.MDB"));
    std::vector<Game> games;
    for (int i = 0; i < 70001; ++i) {
        Game g{.title = QStringLiteral("Game %1").arg(i)};
        // The divisors 3, 5 and 7 share no factor, so every mix of set overview, absent publisher
        // and blank title occurs within 105 rows. Row 0 has all three, row 15 the first two, row
        // 21 the first and last.
        if (i % 3 == 0)
            g.overview = QStringLiteral("o%1").arg(i);
        if (i % 5 == 0)
            g.publisher = std::nullopt;
        if (i % 7 == 0)
            g.title = QString();
        games.push_back(g);
    }
    ASSERT_TRUE(testing_support::writeCatalogue(path, games));
    std::unique_ptr<Catalogue> catalogue = Catalogue::open(files::HostPath(path));
    ASSERT_NE(catalogue, nullptr);
    // A bare table name and a select over the same table must give identical results; the second
    // serves as the reference for the first.
    const auto whole = catalogue->run(QStringLiteral("tarvolin"));
    const auto scan = catalogue->run(QStringLiteral("select * from tarvolin"));
    ASSERT_NE(whole, nullptr);
    ASSERT_NE(scan, nullptr);
    ASSERT_EQ(whole->rowCount(), 70001);
    ASSERT_EQ(whole->rowCount(), scan->rowCount());
    ASSERT_EQ(whole->columnNames(), scan->columnNames());
    for (qsizetype r = 0; r < whole->rowCount(); ++r) {
        for (int c = 0; c < whole->columnCount(); ++c) {
            // Nulls are compared separately, because a null and an empty field can have the same
            // text. ASSERT stops at the first difference rather than reporting thousands.
            ASSERT_EQ(whole->isNull(r, c), scan->isNull(r, c)) << r << ", " << c;
            ASSERT_EQ(whole->text(r, c), scan->text(r, c)) << r << ", " << c;
            ASSERT_EQ(whole->value(r, c), scan->value(r, c)) << r << ", " << c;
        }
    }
    // Row r holds game r, so these look near the end of the table: 69999 leaves 6 when divided by
    // 7 and keeps its title, while 69993 is 7 * 9999 and has a blank one.
    EXPECT_EQ(whole->value(69999, 0), QStringLiteral("Game 69999"));
    EXPECT_EQ(whole->value(69993, 0), QString());
    // The result is a row index, and the upper-case text must match 'Game 69999'.
    EXPECT_EQ(catalogue->findFirst(*whole, QStringLiteral("[title] = 'GAME 69999'")), 69999);
}

TEST(CatalogueFile, RowIdsAtBothEndsOfTheirRangeAreReadInParts)
{
    // The span between the smallest and the largest row id does not fit a signed 64-bit number.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("TARVOLIN.MDB"));
    // An empty list still leaves a tarvolin table to insert into, so the statement below can
    // choose the row ids itself.
    ASSERT_TRUE(testing_support::writeCatalogue(path, {}));
    ASSERT_TRUE(testing_support::execSql(
        path, "INSERT INTO tarvolin (rowid, Title) VALUES (9223372036854775807, 'Last'), "
              "(-9223372036854775808, 'First'), (0, 'Middle'), (-1, 'Before middle')"));
    std::unique_ptr<Catalogue> catalogue = Catalogue::open(files::HostPath(path));
    ASSERT_NE(catalogue, nullptr);
    const auto whole = catalogue->run(QStringLiteral("tarvolin"));
    ASSERT_NE(whole, nullptr);
    ASSERT_EQ(whole->rowCount(), 4);
    // The rows were inserted as Last, First, Middle, Before middle, so this sequence can only come
    // from ordering by row id, with negative ids before 0.
    EXPECT_EQ(whole->value(0, 0), QStringLiteral("First"));
    EXPECT_EQ(whole->value(1, 0), QStringLiteral("Before middle"));
    EXPECT_EQ(whole->value(2, 0), QStringLiteral("Middle"));
    EXPECT_EQ(whole->value(3, 0), QStringLiteral("Last"));

    // Far apart without overflowing: each part's range of row ids is vast, its rows are few.
    const QString apart = dir.filePath(QStringLiteral("APART.MDB"));
    ASSERT_TRUE(testing_support::writeCatalogue(apart, {}));
    // The second id is 2 to the power 62, so the span of the ids still fits a signed 64-bit number
    // although only two rows lie in it.
    ASSERT_TRUE(testing_support::execSql(
        apart, "INSERT INTO tarvolin (rowid, Title) VALUES (1, 'One'), (4611686018427387904, 'Far')"));
    std::unique_ptr<Catalogue> farApart = Catalogue::open(files::HostPath(apart));
    ASSERT_NE(farApart, nullptr);
    const auto both = farApart->run(QStringLiteral("tarvolin"));
    ASSERT_NE(both, nullptr);
    ASSERT_EQ(both->rowCount(), 2);
    EXPECT_EQ(both->value(1, 0), QStringLiteral("Far"));
}
