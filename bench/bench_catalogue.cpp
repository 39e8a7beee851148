// The catalogue engine at 100,000 rows, and the Jet load, each beside a peer from this run.
#include "bench_support.h"

#include "platform/data_control.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <optional>

namespace {

constexpr int kRows = 100000;

QString lastTitle() { return QStringLiteral("Velma's Revenge %1").arg(kRows); }

// Twelve text columns, Title first and Publisher tenth, with texts of the lengths a real
// catalogue has: titles of 15 to 30 characters, file names of eight, a short note.
bool writeCatalogue(const QString& path)
{
    static const char* const kCategories[] = {"Action", "Adventure", "Arcade",  "Mind",  "Puzzle",
                                              "Role Playing", "Simulation", "Sports", "Strategy"};
    static const char* const kWords[] = {"Harbour", "Lights", "Zeppelin", "Goblin", "Pinball",
                                         "Castle",  "Desert", "Comet",    "Harvest", "Quest"};
    static const char* const kPublishers[] = {"Quillon Soft", "D'Arcy & Sons", "Marrow Games",
                                              "Blue Fen Interactive", "Kestrel Works"};
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    bool ok = sqlite3_exec(db,
                           "CREATE TABLE tarvolin (Title TEXT, Category TEXT, Winordos TEXT, "
                           "Released TEXT, Overview TEXT, Walkthru TEXT, Cheats TEXT, Utilities TEXT, "
                           "Rating TEXT, Publisher TEXT, Players TEXT, Notes TEXT); BEGIN;",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO tarvolin VALUES (?,?,?,?,?,?,?,?,?,?,?,?)", -1,
                                  &insert, nullptr) == SQLITE_OK;
    for (int i = 1; ok && i <= kRows; ++i) {
        const QString title = i == kRows ? lastTitle()
                                         : QStringLiteral("%1 %2 %3").arg(QLatin1String(kWords[i % 10]),
                                                                          QLatin1String(kWords[(i / 10) % 10]))
                                               .arg(i);
        const QString file = QStringLiteral("g%1").arg(i, 7, 10, QLatin1Char('0'));
        const QString cells[12] = {
            title,
            QLatin1String(kCategories[i % 9]),
            QLatin1String(i % 3 ? "DOS" : "Win"),
            QString::number(1985 + i % 12),
            file,
            i % 4 ? file : QString(),
            i % 5 ? file : QString(),
            i % 7 ? QString() : file.toUpper(),
            QString::number(i % 5 + 1),
            QLatin1String(kPublishers[i % 5]),
            QString::number(i % 4 + 1),
            QStringLiteral("Hints for levels 1 to %1").arg(i % 30 + 2),
        };
        for (int c = 0; c < 12; ++c) {
            const QByteArray utf8 = cells[c].toUtf8();
            sqlite3_bind_text(insert, c + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

struct World {
    QTemporaryDir dir;
    QString catalogue;
    QString nwind;       // empty without the reference Jet files
    QString jetTable;    // its table with the most rows
};

QString sharedJet()
{
    const QString env = qEnvironmentVariable("TARVOLIN_SHARED_JET");
    return env.isEmpty() ? QStringLiteral(TARVOLIN_SHARED_JET_DEFAULT) : env;
}

QString output(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}

World& world()
{
    static World* w = [] {
        auto* w = new World;
        w->catalogue = w->dir.filePath(QStringLiteral("TARVOLIN.MDB"));
        if (!writeCatalogue(w->catalogue)) {
            std::fprintf(stderr, "cannot write the benchmark catalogue\n");
            std::exit(1);
        }
        const QString nwind = QDir(sharedJet()).filePath(QStringLiteral("nwind.mdb"));
        if (QFile::exists(nwind)) {
            w->nwind = nwind;
            int most = -1;
            const QStringList tables =
                output(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), nwind}).split(u'\n', Qt::SkipEmptyParts);
            for (const QString& t : tables) {
                const int rows = output(QStringLiteral("mdb-count"), {nwind, t}).trimmed().toInt();
                if (rows > most) {
                    most = rows;
                    w->jetTable = t;
                }
            }
        }
        return w;
    }();
    return *w;
}

// Walks the result into a list as the list fill does, then re-reads.
QStringList fill(platform::DataControl& data)
{
    QStringList titles;
    while (!data.eof()) {
        if (const std::optional<QString> title = data.field(0))
            titles << *title;
        data.moveNext();
    }
    data.refresh();
    return titles;
}

QString category(int i) { return QStringLiteral("select* from tarvolin where category='%1'").arg(QLatin1String(i % 2 ? "Action" : "Adventure")); }

// First, so that the process's peak reflects the catalogue and not what other benchmarks leave.
void BM_PeakAfterLoading(benchmark::State& state)
{
    for (auto _ : state) {
        platform::DataControl data;
        data.setDatabaseName(world().catalogue);
        data.refresh();
        const QStringList titles = fill(data);
        data.findFirst(QStringLiteral("[title] = 'Velma''s Revenge %1'").arg(kRows));
        state.counters["titles"] = double(titles.size());
        bench::figure("peak memory, 100,000 rows loaded and listed", bench::peakResidentMb(), "MB", 150);
    }
}
BENCHMARK(BM_PeakAfterLoading)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_OpenAndFirstReRead(benchmark::State& state)
{
    for (auto _ : state) {
        platform::DataControl data;
        data.setDatabaseName(world().catalogue);
        if (!data.refresh() || data.rowCount() != kRows)
            state.SkipWithError("the catalogue did not load");
    }
}
BENCHMARK(BM_OpenAndFirstReRead)->UseRealTime()->Unit(benchmark::kMillisecond);

// The All Games command as the program meets it: the catalogue was opened and listed at
// start-up, then a category was listed; now the full list again (its result is kept).
void BM_AllGamesFill(benchmark::State& state)
{
    platform::DataControl data;
    data.setDatabaseName(world().catalogue);
    data.refresh();
    fill(data);
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        data.setRecordSource(category(++i));
        data.refresh();
        fill(data);
        state.ResumeTiming();
        data.setRecordSource(QStringLiteral("tarvolin"));
        data.refresh();
        const QStringList titles = fill(data);
        benchmark::DoNotOptimize(titles.size());
        if (titles.size() != kRows)
            state.SkipWithError("wrong number of titles");
    }
}
BENCHMARK(BM_AllGamesFill)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same fill when the 100,000 rows are read afresh: a record source never run before.
void BM_AllGamesFillCold(benchmark::State& state)
{
    platform::DataControl data;
    data.setDatabaseName(world().catalogue);
    data.refresh();
    int i = 0;
    for (auto _ : state) {
        data.setRecordSource(QStringLiteral("select* from tarvolin where %1 = %1").arg(++i));
        data.refresh();
        const QStringList titles = fill(data);
        benchmark::DoNotOptimize(titles.size());
        if (titles.size() != kRows)
            state.SkipWithError("wrong number of titles");
    }
}
BENCHMARK(BM_AllGamesFillCold)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SqliteShellTitles(benchmark::State& state)
{
    for (auto _ : state) {
        if (!bench::runQuiet(QStringLiteral("sqlite3"),
                             {world().catalogue, QStringLiteral("select title from tarvolin")}))
            state.SkipWithError("sqlite3 failed");
    }
}
BENCHMARK(BM_SqliteShellTitles)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CategoryQuery(benchmark::State& state)
{
    platform::DataControl data;
    data.setDatabaseName(world().catalogue);
    int i = 0;
    for (auto _ : state) {
        // Never the same text twice, so no result kept from before is handed back.
        ++i;
        data.setRecordSource(category(i) + QStringLiteral(" and %1 = %1").arg(i));
        if (!data.refresh())
            state.SkipWithError("the query did not run");
    }
}
BENCHMARK(BM_CategoryQuery)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SqliteShellCategory(benchmark::State& state)
{
    for (auto _ : state) {
        if (!bench::runQuiet(QStringLiteral("sqlite3"),
                             {world().catalogue, QStringLiteral("select * from tarvolin where category='Action'")}))
            state.SkipWithError("sqlite3 failed");
    }
}
BENCHMARK(BM_SqliteShellCategory)->UseRealTime()->Unit(benchmark::kMillisecond);

// Selecting the last game of the full list, again and again.
void BM_SearchLastTitle(benchmark::State& state)
{
    platform::DataControl data;
    data.setDatabaseName(world().catalogue);
    data.refresh();
    const QString criterion = QStringLiteral("[title] = 'Velma''s Revenge %1'").arg(kRows);
    data.findFirst(criterion);
    for (auto _ : state) {
        if (!data.findFirst(criterion) || data.position() != kRows - 1)
            state.SkipWithError("not found");
    }
}
BENCHMARK(BM_SearchLastTitle)->UseRealTime()->Unit(benchmark::kMillisecond);

// The first search after the list changed to another result.
void BM_FirstSearchAfterReRead(benchmark::State& state)
{
    platform::DataControl data;
    data.setDatabaseName(world().catalogue);
    const QString criterion = QStringLiteral("[title] = 'Velma''s Revenge %1'").arg(kRows);
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        data.setRecordSource(i++ % 2 ? QStringLiteral("tarvolin") : QStringLiteral("TARVOLIN"));
        data.refresh();
        state.ResumeTiming();
        if (!data.findFirst(criterion))
            state.SkipWithError("not found");
    }
}
BENCHMARK(BM_FirstSearchAfterReRead)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_JetLoad(benchmark::State& state)
{
    if (world().nwind.isEmpty()) {
        state.SkipWithError("no reference Jet files (TARVOLIN_SHARED_JET)");
        return;
    }
    state.SetLabel(world().jetTable.toStdString());
    for (auto _ : state) {
        platform::DataControl data;
        data.setDatabaseName(world().nwind);
        data.setRecordSource(world().jetTable);
        if (!data.refresh())
            state.SkipWithError("the Jet table did not load");
    }
}
BENCHMARK(BM_JetLoad)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MdbExport(benchmark::State& state)
{
    if (world().nwind.isEmpty()) {
        state.SkipWithError("no reference Jet files (TARVOLIN_SHARED_JET)");
        return;
    }
    for (auto _ : state) {
        if (!bench::runQuiet(QStringLiteral("mdb-export"), {world().nwind, world().jetTable}))
            state.SkipWithError("mdb-export failed");
    }
}
BENCHMARK(BM_MdbExport)->UseRealTime()->Unit(benchmark::kMillisecond);

const bool kCompared = [] {
    bench::compare({"open + first re-read, 100,000 rows", "BM_OpenAndFirstReRead", "", "", 0, 0});
    bench::compare({"All Games fill, 100,000 rows", "BM_AllGamesFill", "BM_SqliteShellTitles",
                    "sqlite3 shell selecting the titles", 150, 3.0});
    bench::compare({"All Games fill, 100,000 rows read afresh", "BM_AllGamesFillCold",
                    "BM_SqliteShellTitles", "sqlite3 shell selecting the titles", 150, 3.0});
    bench::compare({"category query run afresh", "BM_CategoryQuery", "BM_SqliteShellCategory",
                    "sqlite3 shell running it", 0, 0});
    bench::compare({"search for the last title", "BM_SearchLastTitle", "", "", 5, 0});
    bench::compare({"first search after the list changed", "BM_FirstSearchAfterReRead", "", "", 5, 0});
    bench::compare({"Jet load of nwind's largest table", "BM_JetLoad", "BM_MdbExport",
                    "mdb-export of the same table", 0, 1.5});
    return true;
}();

} // namespace

