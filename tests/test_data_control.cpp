// The data-access control over real SQLite catalogues made in temporary directories.
#include "catalogue/catalogue.h"
#include "catalogue/data_control.h"
#include "support/fixtures.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using catalogue::CatalogueFormat;
using catalogue::DataControl;

namespace {

// Builds a catalogue file with the sqlite3 shell, as someone converting the original would.
bool runSqlite(const QString& path, const QByteArray& script)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), path});
    // This is also the way out when the sqlite3 program is not installed.
    if (!p.waitForStarted(10000))
        return false;
    p.write(script);
    // The shell reads its script from standard input until the end of it. Without this close it
    // would wait for more, and the call below would run into its 30 second limit.
    p.closeWriteChannel();
    // The exit code is not enough on its own, so any text on standard error also counts as failure
    // and a half-built catalogue is not taken for a good one.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 &&
           p.readAllStandardError().isEmpty();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, the same as one with no content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A short write counts as failure. The file is closed when f goes out of scope, so the bytes
    // are on hand for the next reader once this returns.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Column 0 of every row, from the first row to the end, as the list fill walks it.
std::vector<std::optional<QString>> walkTitles(DataControl& data)
{
    std::vector<std::optional<QString>> titles;
    // The walk begins at the current row, so callers re-read first, and it leaves the control at
    // the end. Reading a field afterwards needs another refresh.
    while (!data.eof()) {
        titles.push_back(data.field(0));
        data.moveNext();
    }
    return titles;
}

// The tests depend on the order and content of these six rows, counted from 0. Rows 1 and 4 have
// titles that differ only in case, rows 3 and 5 have equal titles, row 0 lacks the apostrophe of
// row 1, and row 2 has a null title. In row 0 Cheats is an empty text while Utilities is null.
// Adding or moving a row changes the positions and counts expected below.
const QByteArray kGames = R"(
CREATE TABLE TarVolin (Title TEXT, Category TEXT, Winordos TEXT, Released INTEGER, Overview TEXT,
                       Walkthru TEXT, Cheats TEXT, Utilities TEXT, Rating REAL, Publisher TEXT);
INSERT INTO TarVolin VALUES ('Velmas Revenge', 'Action', 'DOS', 1994, 'velmas', 'velmas', '', NULL, 4.5, 'Quillon Soft');
INSERT INTO TarVolin VALUES ('Velma''s Revenge', 'Adventure', 'Win', 1995, 'velma', '', 'velma', 'VELMA', 3, 'D''Arcy & Sons');
INSERT INTO TarVolin VALUES (NULL, 'Action', 'DOS', 1993, 'ghost', '', '', '', 2, 'Nobody');
INSERT INTO TarVolin VALUES ('Harbour Lights', 'Mind', 'Win', 1996, 'harbour', '', '', '', 5, 'Quillon Soft');
INSERT INTO TarVolin VALUES ('VELMA''S REVENGE', 'Role Playing', 'DOS', 1996, 'velma2', '', '', '', 1, 'Quillon Soft');
INSERT INTO TarVolin VALUES ('Harbour Lights', 'Action', 'DOS', 1997, 'harbour2', '', '', '', 4, 'México Soft');
CREATE TABLE Publishers (Name TEXT, Country TEXT);
INSERT INTO Publishers VALUES ('Quillon Soft', 'Wales'), ('D''Arcy & Sons', 'Ireland');
)";

class DataControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // against a missing catalogue.
        ASSERT_TRUE(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("TARVOLIN.MDB"));
        ASSERT_TRUE(runSqlite(m_file, kGames));
        // This only names the file; it is opened by the first refresh. No record source is set
        // here, and tests that refresh straight away get the six games from the control's default
        // source.
        m_data.setDatabaseName(m_file);
    }

    QString file(const QString& name) const { return m_dir.filePath(name); }

    // The directory is declared before the control, so it is destroyed after it: the control lets
    // go of its data first, and then the files are removed.
    QTemporaryDir m_dir;
    QString m_file;
    DataControl m_data;
};

TEST_F(DataControlTest, ReadsTheTableByItsNameInAnyCase)
{
    // The last name has blanks around it, which must be ignored as the case is.
    for (const char* source : {"tarvolin", "TARVOLIN", "TarVolin", "  tarvolin "}) {
        m_data.setRecordSource(QString::fromLatin1(source));
        ASSERT_TRUE(m_data.refresh()) << source;
        EXPECT_EQ(m_data.rowCount(), 6) << source;
        EXPECT_EQ(m_data.position(), 0);
        EXPECT_EQ(m_data.field(0), QStringLiteral("Velmas Revenge"));
    }
}

TEST_F(DataControlTest, ColumnsInFileOrderByPositionAndByNameWithoutCase)
{
    ASSERT_TRUE(m_data.refresh());
    ASSERT_EQ(m_data.columnCount(), 10);
    m_data.moveNext(); // the second game
    EXPECT_EQ(m_data.field(0), QStringLiteral("Velma's Revenge"));
    EXPECT_EQ(m_data.field(1), QStringLiteral("Adventure"));
    EXPECT_EQ(m_data.field(9), QStringLiteral("D'Arcy & Sons"));
    EXPECT_EQ(m_data.field(QStringLiteral("Publisher")), QStringLiteral("D'Arcy & Sons"));
    EXPECT_EQ(m_data.field(QStringLiteral("publisher")), QStringLiteral("D'Arcy & Sons"));
    EXPECT_EQ(m_data.field(QStringLiteral("WINORDOS")), QStringLiteral("Win"));
    EXPECT_EQ(m_data.field(QStringLiteral("Cheats")), QStringLiteral("velma"));
    EXPECT_EQ(m_data.field(QStringLiteral("NoSuchColumn")), std::nullopt);
    // Ten columns give the positions 0 to 9, so 10 is the first one past the end. A bad position
    // or name gives no value instead of an error.
    EXPECT_EQ(m_data.field(10), std::nullopt);
    EXPECT_EQ(m_data.field(-1), std::nullopt);
}

TEST_F(DataControlTest, ValuesReadAsTextAndNullsStayApartFromEmptyTexts)
{
    ASSERT_TRUE(m_data.refresh());
    EXPECT_EQ(m_data.field(QStringLiteral("Released")), QStringLiteral("1994"));
    EXPECT_EQ(m_data.field(QStringLiteral("Rating")), QStringLiteral("4.5"));
    EXPECT_EQ(m_data.field(QStringLiteral("Cheats")), QString());
    // Qt treats a null QString and an empty one as equal, so the presence of a value is what
    // separates an empty text from a database null.
    EXPECT_TRUE(m_data.field(QStringLiteral("Cheats")).has_value());
    EXPECT_EQ(m_data.field(QStringLiteral("Utilities")), std::nullopt);
    // Two moves lead from row 0 to row 2.
    m_data.moveNext();
    m_data.moveNext();
    EXPECT_EQ(m_data.field(0), std::nullopt); // the row with a null title
    EXPECT_EQ(m_data.field(QStringLiteral("Overview")), QStringLiteral("ghost"));
}

TEST_F(DataControlTest, TheListFillSeesDuplicatesAndNullTitlesInEngineOrder)
{
    ASSERT_TRUE(m_data.refresh());
    const auto titles = walkTitles(m_data);
    const std::vector<std::optional<QString>> expected = {QStringLiteral("Velmas Revenge"),
                                                          QStringLiteral("Velma's Revenge"),
                                                          std::nullopt,
                                                          QStringLiteral("Harbour Lights"),
                                                          QStringLiteral("VELMA'S REVENGE"),
                                                          QStringLiteral("Harbour Lights")};
    EXPECT_EQ(titles, expected);
    EXPECT_TRUE(m_data.eof());
    // At the end the position equals the row count, one past the last row, 5.
    EXPECT_EQ(m_data.position(), 6);
    m_data.moveNext(); // past the end stays there
    EXPECT_EQ(m_data.position(), 6);
    // A null title also reads as no value, as row 2 shows, so a caller that walks the rows must
    // ask eof and not look for a missing field.
    EXPECT_EQ(m_data.field(0), std::nullopt);
}

TEST_F(DataControlTest, SelectTextsRunAsTheyAre)
{
    struct Case {
        const char* source;
        std::vector<const char*> titles; // "" for a null title
    };
    // The cases cover equality without regard to case ('action' finds 'Action'), doubled quotes, a
    // letter outside ASCII, a trailing semicolon and a join. The one for 'Puzzle' matches nothing
    // yet still runs, so refresh has to succeed with an empty result.
    const Case cases[] = {
        {"select* from tarvolin where category='Action'", {"Velmas Revenge", "", "Harbour Lights"}},
        {"select* from tarvolin where category='action'", {"Velmas Revenge", "", "Harbour Lights"}},
        {"select* from tarvolin where category='Role Playing'", {"VELMA'S REVENGE"}},
        {"select* from tarvolin where winordos='Win'", {"Velma's Revenge", "Harbour Lights"}},
        {"select* from tarvolin where publisher='D''Arcy & Sons'", {"Velma's Revenge"}},
        {"select* from tarvolin where publisher='México Soft'", {"Harbour Lights"}},
        {"select* from tarvolin where category='Puzzle'", {}},
        {"SELECT title FROM tarvolin WHERE title = 'velma''s revenge';",
         {"Velma's Revenge", "VELMA'S REVENGE"}},
        // A second table is copied when a query first names it.
        {"select t.title, p.country from tarvolin t join publishers p on p.name = t.publisher "
         "where p.country = 'Ireland'",
         {"Velma's Revenge"}},
    };
    for (const Case& c : cases) {
        // The source text is UTF-8 and has to be decoded as such, or the accented publisher would
        // not match the stored one.
        m_data.setRecordSource(QString::fromUtf8(c.source));
        ASSERT_TRUE(m_data.refresh()) << c.source;
        // The empty string that marks a null title in the table becomes a missing value here,
        // which is what field returns for it.
        std::vector<std::optional<QString>> expected;
        for (const char* t : c.titles)
            expected.push_back(*t ? std::optional<QString>(QString::fromUtf8(t)) : std::nullopt);
        EXPECT_EQ(walkTitles(m_data), expected) << c.source;
    }
    m_data.setRecordSource(QStringLiteral("select t.title, p.country from tarvolin t join publishers p "
                                          "on p.name = t.publisher where p.country = 'Ireland'"));
    // The walk left the control at the end, so the join is run again to read its second column
    // from the first row.
    ASSERT_TRUE(m_data.refresh());
    EXPECT_EQ(m_data.field(QStringLiteral("country")), QStringLiteral("Ireland"));
}

TEST_F(DataControlTest, ARecordSourceThatDoesNotRunLeavesAnEmptyResult)
{
    // A good result is loaded first, so each failure below has to clear what was there and not
    // merely fail to fill it.
    ASSERT_TRUE(m_data.refresh());
    // These are a missing table, given bare and inside a select, an unfinished condition, two
    // statements in one text, an unknown column and an empty source.
    for (const char* source : {"nosuchtable", "select* from nosuchtable", "select* from tarvolin where",
                               "select* from tarvolin; select* from publishers",
                               "select* from tarvolin where nosuchcolumn = 1", ""}) {
        m_data.setRecordSource(QString::fromLatin1(source));
        EXPECT_FALSE(m_data.refresh()) << source;
        EXPECT_TRUE(m_data.eof()) << source;
        EXPECT_EQ(m_data.rowCount(), 0) << source;
        // No columns are left either, which tells a failed source from one that ran and matched
        // nothing.
        EXPECT_EQ(m_data.columnCount(), 0) << source;
        EXPECT_EQ(m_data.field(0), std::nullopt) << source;
        EXPECT_FALSE(m_data.findFirst(QStringLiteral("[title] = 'Harbour Lights'"))) << source;
    }
    // The catalogue itself is still there for the next re-read.
    m_data.setRecordSource(QStringLiteral("tarvolin"));
    EXPECT_TRUE(m_data.refresh());
    EXPECT_EQ(m_data.rowCount(), 6);
}

TEST_F(DataControlTest, FindFirstEvaluatesTheCriterionAsSql)
{
    struct Case {
        const char* criterion;
        std::optional<qsizetype> row;
    };
    // A row number is the expected position and nullopt means not found. Criteria that do not
    // parse, name an unknown column, are empty or try to add a second statement count as not
    // found, and the search reports them by returning false.
    const Case cases[] = {
        {"[title] = 'Velma''s Revenge'", 1},
        {"[title] = 'Velmas Revenge'", 0},
        {"[title] = 'VELMA''S REVENGE'", 1}, // without case, like Jet: the first of two
        {"[TITLE] = 'velma''s revenge'", 1},
        {"[title] = 'Harbour Lights'", 3}, // the first of two equal titles
        {"[title] = 'Harbour Lights' and [category] = 'Action'", 5},
        {"[title] = 'Nobody' or [publisher] = 'México Soft'", 5},
        {"[Publisher] = 'D''Arcy & Sons'", 1},
        {"'Velma''s Revenge' = [title]", 1},
        {"[title] is null", 2},
        {"[title] = 'Velma'", std::nullopt},
        {"[title] = 'Velma''s Revenge '", std::nullopt},
        {"[title] = 'Velma''s", std::nullopt}, // does not parse
        {"[nosuchcolumn] = 'x'", std::nullopt},
        {"[title] = 'x'); drop table tarvolin; --", std::nullopt},
        {"", std::nullopt},
    };
    ASSERT_TRUE(m_data.refresh());
    for (const Case& c : cases) {
        // Every case starts afresh from row 0, and the four moves then put the control on row 4.
        ASSERT_TRUE(m_data.refresh());
        m_data.moveNext();
        m_data.moveNext();
        m_data.moveNext();
        m_data.moveNext(); // searches always start from the first row, wherever the current one is
        // The spy is made after the moves, so it counts only signals from the search itself.
        QSignalSpy moved(&m_data, &DataControl::currentChanged);
        const bool found = m_data.findFirst(QString::fromUtf8(c.criterion));
        EXPECT_EQ(found, c.row.has_value()) << c.criterion;
        // A search that finds nothing must leave the current row alone, here at 4. No case expects
        // row 4 as a hit, so an unmoved position cannot pass for a match.
        EXPECT_EQ(m_data.position(), c.row.value_or(4)) << c.criterion;
        EXPECT_EQ(moved.count(), found ? 1 : 0) << c.criterion;
    }
    // Nothing above touched the catalogue.
    m_data.setRecordSource(QStringLiteral("select count(*) from tarvolin"));
    ASSERT_TRUE(m_data.refresh());
    // All six games are still counted, also after the criterion that contained a drop table
    // statement. The number arrives as text like any other value.
    EXPECT_EQ(m_data.field(0), QStringLiteral("6"));
}

TEST_F(DataControlTest, FindFirstSearchesTheResultOfTheLastReRead)
{
    m_data.setRecordSource(QStringLiteral("select* from tarvolin where category='Action'"));
    ASSERT_TRUE(m_data.refresh());
    ASSERT_TRUE(m_data.findFirst(QStringLiteral("[title] = 'Harbour Lights'")));
    // Positions count within the result, not the table: the Action games are rows 0, 2 and 5 of
    // the table, so Harbour Lights is at 2 here and its overview is harbour2.
    EXPECT_EQ(m_data.position(), 2);
    EXPECT_EQ(m_data.field(QStringLiteral("Overview")), QStringLiteral("harbour2"));
    // This title exists in the table but in another category, so it is outside the result, and the
    // current row stays where it was.
    EXPECT_FALSE(m_data.findFirst(QStringLiteral("[title] = 'Velma''s Revenge'")));
    EXPECT_EQ(m_data.position(), 2);

    // A result with other columns, among them two of the same name.
    m_data.setRecordSource(QStringLiteral("select overview as title, title from tarvolin"));
    ASSERT_TRUE(m_data.refresh());
    // With two columns called title the name means the first, which holds the overview; 'ghost'
    // appears there in row 2.
    ASSERT_TRUE(m_data.findFirst(QStringLiteral("[title] = 'ghost'")));
    EXPECT_EQ(m_data.position(), 2);
    // SQLite reaches a row's number by the names rowid, oid and _rowid_, unless a column takes the
    // name. With all three taken the search has no way to learn the position and reports nothing
    // found.
    m_data.setRecordSource(QStringLiteral("select title as rowid, title as oid, 7 as _rowid_ from tarvolin"));
    ASSERT_TRUE(m_data.refresh());
    EXPECT_FALSE(
        m_data.findFirst(QStringLiteral("[rowid] = 'Harbour Lights'"))); // no name left for the position
    m_data.setRecordSource(QStringLiteral("select title as rowid from tarvolin"));
    ASSERT_TRUE(m_data.refresh());
    // Only one of the three names is taken here, so the position can still be had through another,
    // while [rowid] in the criterion means the column.
    ASSERT_TRUE(m_data.findFirst(QStringLiteral("[rowid] = 'Harbour Lights'")));
    EXPECT_EQ(m_data.position(), 3);
}

TEST_F(DataControlTest, AReReadReturnsToTheFirstRow)
{
    ASSERT_TRUE(m_data.refresh());
    // The spy starts after the first read, so the two moves make 2 and the re-read adds exactly
    // one more.
    QSignalSpy moved(&m_data, &DataControl::currentChanged);
    m_data.moveNext();
    m_data.moveNext();
    EXPECT_EQ(moved.count(), 2);
    ASSERT_TRUE(m_data.refresh());
    EXPECT_EQ(moved.count(), 3);
    EXPECT_EQ(m_data.position(), 0);
    EXPECT_EQ(m_data.field(0), QStringLiteral("Velmas Revenge"));
    ASSERT_TRUE(m_data.findFirst(QStringLiteral("[title] = 'Harbour Lights'")));
    ASSERT_TRUE(m_data.refresh());
    // The search had moved to row 3, so this shows that a re-read does not keep the found row.
    EXPECT_EQ(m_data.position(), 0);
    EXPECT_EQ(m_data.rowCount(), 6);
    ASSERT_TRUE(m_data.findFirst(QStringLiteral("[title] = 'Harbour Lights'")));
    EXPECT_EQ(m_data.position(), 3);
}

TEST_F(DataControlTest, NothingIsWrittenBesideTheCatalogue)
{
    const QDir dir(m_dir.path());
    // Hidden and system entries are listed too, so that a journal or lock file beside the
    // catalogue would show up.
    const QStringList before =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QByteArray bytes = readAll(m_file);
    const QDateTime modified = QFileInfo(m_file).lastModified();

    // The sources include a join and a descending sort, which ask more of the engine than reading
    // one table.
    for (const char* source : {"tarvolin", "select* from tarvolin where category='Action'",
                               "select t.title from tarvolin t join publishers p on p.name = t.publisher "
                               "order by t.title desc",
                               "tarvolin"}) {
        m_data.setRecordSource(QString::fromLatin1(source));
        ASSERT_TRUE(m_data.refresh()) << source;
        walkTitles(m_data);
        ASSERT_TRUE(m_data.refresh());
        m_data.findFirst(QStringLiteral("[title] = 'Harbour Lights'"));
        // The comparison is made while the control is still in use, so a side file that would
        // vanish on closing is caught as well.
        EXPECT_EQ(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  before)
            << source;
    }
    EXPECT_EQ(readAll(m_file), bytes);
    // The time is compared besides the bytes, since rewriting the same content would leave the
    // bytes equal.
    EXPECT_EQ(QFileInfo(m_file).lastModified(), modified);
}

TEST_F(DataControlTest, TheCatalogueIsLoadedOnTheReReadAfterTheNameChanges)
{
    const QString other = file(QStringLiteral("OTHER.MDB"));
    ASSERT_TRUE(
        runSqlite(other, "CREATE TABLE tarvolin (Title TEXT); INSERT INTO tarvolin VALUES ('Only One');"));
    ASSERT_TRUE(m_data.refresh());
    EXPECT_EQ(m_data.rowCount(), 6);

    // A new name takes effect at the next refresh. Until then the old rows stay readable, which is
    // why 6 is still expected.
    m_data.setDatabaseName(other);
    EXPECT_EQ(m_data.rowCount(), 6); // nothing changes before the re-read
    ASSERT_TRUE(m_data.refresh());
    EXPECT_EQ(m_data.rowCount(), 1);
    EXPECT_EQ(m_data.field(QStringLiteral("title")), QStringLiteral("Only One"));

    m_data.setDatabaseName(m_file);
    ASSERT_TRUE(m_data.refresh());
    EXPECT_EQ(m_data.rowCount(), 6);

    // While the name stays, the loaded copy is used even when the file goes away.
    ASSERT_TRUE(QFile::remove(m_file));
    // The query is a new one, not a repeat, so it has to be answered from the loaded copy of the
    // table and not from rows kept from an earlier result.
    m_data.setRecordSource(QStringLiteral("select* from tarvolin where category='Mind'"));
    ASSERT_TRUE(m_data.refresh());
    EXPECT_EQ(m_data.rowCount(), 1);
}

TEST_F(DataControlTest, TheDatabaseNameMayBeADosPath)
{
    // The installation has to exist while the control opens the file, because it is what gives the
    // C: path below a real directory.
    testing_support::Installation install; // C:\VELMARO\ is a temporary directory
    testing_support::Game first, second;
    first.title = QStringLiteral("Harbour Lights");
    second.title = QStringLiteral("Velma's Revenge");
    install.writeCatalogue({first, second});
    DataControl data;
    data.setDatabaseName(QStringLiteral("C:\\VELMARO\\TARVOLIN.MDB"));
    ASSERT_TRUE(data.refresh());
    EXPECT_EQ(data.rowCount(), 2);
    EXPECT_EQ(data.field(QStringLiteral("publisher")), QStringLiteral("Quillon Soft"));
    data.setDatabaseName(QStringLiteral("Q:\\VELMARO\\TARVOLIN.MDB")); // no such drive
    // The two rows from the good path must go as well; a failed open does not leave the previous
    // catalogue in view.
    EXPECT_FALSE(data.refresh());
    EXPECT_TRUE(data.eof());
}

TEST_F(DataControlTest, FolderNamesThatMeanSomethingInAUri)
{
    // In a URI the question mark starts the query, the hash starts the fragment and the percent
    // sign starts an escape. A path put into one without escaping would be cut short or changed,
    // and could even alter the open mode.
    const QString folder = file(QString::fromUtf8("cd ?mode=rw#1 100% Méx"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("TARVOLIN.MDB"));
    ASSERT_TRUE(QFile::copy(m_file, path));
    // The listing is taken after the copy, so it holds just the catalogue, and a file created
    // under a misread name in this folder would stand out.
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    DataControl data;
    data.setDatabaseName(path);
    ASSERT_TRUE(data.refresh());
    EXPECT_EQ(data.rowCount(), 6);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

TEST_F(DataControlTest, AnEmptyTableIsAnEmptyResult)
{
    // The rows go but the table stays, so its ten columns are still reported below. That, with
    // refresh returning true, sets an empty table apart from a failed read.
    ASSERT_TRUE(runSqlite(m_file, "DELETE FROM TarVolin;"));
    DataControl data;
    data.setDatabaseName(m_file);
    ASSERT_TRUE(data.refresh());
    EXPECT_TRUE(data.eof());
    EXPECT_EQ(data.rowCount(), 0);
    EXPECT_EQ(data.columnCount(), 10);
    EXPECT_FALSE(data.findFirst(QStringLiteral("[title] = 'Harbour Lights'")));
    // With no rows the first position is also the end: 0 equals the row count, so eof is true
    // without any move.
    EXPECT_EQ(data.position(), 0);
}

TEST_F(DataControlTest, FilesThatAreNoCatalogueFailWithoutACrash)
{
    const QByteArray good = readAll(m_file);
    QByteArray random(64 * 1024, '\0');
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator rng(1996);
    for (char& c : random)
        c = char(rng.bounded(256));
    // SQLite's file header is 100 bytes long. Keeping it lets the file pass a first look, so the
    // damage is met only when the pages behind it are read.
    QByteArray garbageAfterHeader = good.left(100) + random;
    QByteArray lostSchema = good;
    // Inverting starts after the header and stops at byte 4096 or the end of the file, so the
    // damage falls on the table definitions at its start while the rest stays as it was.
    for (qsizetype i = 100; i < qMin<qsizetype>(good.size(), 4096); ++i)
        lostSchema[i] = char(~lostSchema[i]);

    struct Case {
        const char* name;
        std::optional<QByteArray> bytes; // nullopt: a directory of that name
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"only the header start", good.left(16)},
        {"cut in the header", good.left(60)},
        {"cut after the first page", good.left(4096)},
        {"cut in half", good.left(good.size() / 2)},
        {"random bytes", random},
        {"garbage after a good header", garbageAfterHeader},
        {"schema page overwritten", lostSchema},
        {"text", QByteArray("Title,Publisher\r\nHarbour Lights,Quillon Soft\r\n")},
        {"a directory", std::nullopt},
    };
    for (const Case& c : cases) {
        const QString path = file(QString::fromLatin1(c.name).replace(u' ', u'_'));
        // The ASSERT macros are written so that they can stand in an unbraced if and else without
        // the else binding to the wrong if.
        if (c.bytes)
            ASSERT_TRUE(writeBytes(path, *c.bytes));
        else
            ASSERT_TRUE(QDir().mkpath(path));
        // A new control for each file means that no result from an earlier case can hide a
        // failure.
        DataControl data;
        data.setDatabaseName(path);
        EXPECT_FALSE(data.refresh()) << c.name;
        EXPECT_TRUE(data.eof()) << c.name;
        EXPECT_EQ(data.rowCount(), 0) << c.name;
        EXPECT_EQ(data.field(0), std::nullopt) << c.name;
        EXPECT_FALSE(data.findFirst(QStringLiteral("[title] = 'Harbour Lights'"))) << c.name;
        data.moveNext();
        // Moving on in an empty result must not count up; the position stays at 0.
        EXPECT_EQ(data.position(), 0) << c.name;
    }
}

TEST_F(DataControlTest, AFailedOpenIsTriedAgainOnTheNextReRead)
{
    const QString later = file(QStringLiteral("LATER.MDB"));
    // The name is set once and the file changes beneath it, so each refresh shows whether the
    // control tries the file again after a failure.
    DataControl data;
    data.setDatabaseName(later);
    EXPECT_FALSE(data.refresh()); // missing
    ASSERT_TRUE(writeBytes(later, QByteArray("not yet")));
    EXPECT_FALSE(data.refresh()); // unreadable
    // QFile::copy does not overwrite, so the unreadable file has to go before the good one can
    // take its name.
    ASSERT_TRUE(QFile::remove(later));
    ASSERT_TRUE(QFile::copy(m_file, later));
    ASSERT_TRUE(data.refresh());
    EXPECT_EQ(data.rowCount(), 6);

    // A table that is missing is looked for again in the file as well.
    const QString third = file(QStringLiteral("THIRD.MDB"));
    ASSERT_TRUE(runSqlite(third, "CREATE TABLE tarvolin (Title TEXT);"));
    data.setDatabaseName(third);
    data.setRecordSource(QStringLiteral("extras"));
    EXPECT_FALSE(data.refresh());
    // The table is added to the file after the control has already failed to find it, and the name
    // is not set again. The next refresh must therefore look in the file and not rely on what it
    // saw the first time.
    ASSERT_TRUE(runSqlite(third, "CREATE TABLE Extras (Name TEXT); INSERT INTO Extras VALUES ('kit');"));
    ASSERT_TRUE(data.refresh());
    EXPECT_EQ(data.field(0), QStringLiteral("kit"));
}

TEST(CatalogueFormat, RecognisedByContentNotByName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Builds the least that looks like a Jet file: zeroed pages with the signature at offset 4 and
    // the version byte at 0x14. The size is a parameter because the format is judged by the length
    // of the file too, as the cut cases show.
    const auto jet = [](char version, int pages, int pageSize) {
        QByteArray b(pages * pageSize, '\0');
        b[1] = 1;
        // The length is given because the signature ends in a zero byte, which a plain C string
        // would lose; 15 letters and blanks and the zero make 16.
        b.replace(4, 16, QByteArray("Standard Jet DB\0", 16));
        b[0x14] = version;
        return b;
    };
    const QString sqlite = dir.filePath(QStringLiteral("catalogue.dat"));
    ASSERT_TRUE(runSqlite(sqlite, "CREATE TABLE t (a TEXT);"));
    struct Case {
        const char* name;
        QByteArray bytes;
        CatalogueFormat format;
    };
    // Version 0 is Jet3, 1 is Jet4 and 2 is not accepted. The cut files end inside a page: 5000
    // bytes is two pages of 2048 and 904 bytes over, and the other is two pages of 4096 and 100
    // bytes over. The tiny file has 16 bytes and ends before the version byte. A bare SQLite
    // signature without the rest of its header is not enough either.
    const Case cases[] = {
        {"jet3.bin", jet(0, 3, 2048), CatalogueFormat::Jet3},
        {"jet4.txt", jet(1, 3, 4096), CatalogueFormat::Jet4},
        {"ace.mdb", jet(2, 3, 4096), CatalogueFormat::None},
        {"cut_jet3.mdb", jet(0, 3, 2048).left(5000), CatalogueFormat::None},
        {"cut_jet4.mdb", jet(1, 3, 4096).left(4096 * 2 + 100), CatalogueFormat::None},
        {"tiny.mdb", QByteArray("\0\1\0\0Standard Jet", 16), CatalogueFormat::None},
        {"empty.mdb", QByteArray(), CatalogueFormat::None},
        {"sqlite_header_only.mdb", QByteArray("SQLite format 3\0", 16), CatalogueFormat::None},
        {"text.mdb", QByteArray("Standard Jet DB, honestly"), CatalogueFormat::None},
    };
    for (const Case& c : cases) {
        // The extensions are mixed on purpose to the content: a Jet file may be called .bin or
        // .txt, and several .mdb files are no catalogue at all.
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(writeBytes(path, c.bytes));
        EXPECT_EQ(catalogue::detectCatalogueFormat(files::HostPath(path)), c.format) << c.name;
    }
    EXPECT_EQ(catalogue::detectCatalogueFormat(files::HostPath(sqlite)), CatalogueFormat::Sqlite);
    EXPECT_EQ(catalogue::detectCatalogueFormat(files::HostPath(dir.path())), CatalogueFormat::None);
    EXPECT_EQ(catalogue::detectCatalogueFormat(files::HostPath(dir.filePath(QStringLiteral("missing.mdb")))),
              CatalogueFormat::None);
    // A directory, a missing file and a path that was never set all give None, so callers can ask
    // about any path without checking it first.
    EXPECT_EQ(catalogue::detectCatalogueFormat(files::HostPath()), CatalogueFormat::None);
}

} // namespace
