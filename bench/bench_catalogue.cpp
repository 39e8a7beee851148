// The catalogue engine at 100,000 rows, and the Jet load, each beside a peer from this run.
#include "bench_support.h"

#include "catalogue/data_control.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

namespace {

constexpr int kRows = 100000;

struct World {
    QTemporaryDir dir;
    QString catalogue;
    QString nwind; // empty without the reference Jet files
    QString jetTable; // its table with the most rows
};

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
        if (!bench::writeCatalogue(w->catalogue)) {
            std::fprintf(stderr, "cannot write the benchmark catalogue\n");
            std::exit(1);
        }
        const QString nwind = bench::sharedJetDir().isEmpty()
                                  ? QString()
                                  : QDir(bench::sharedJetDir()).filePath(QStringLiteral("nwind.mdb"));
        if (!nwind.isEmpty() && QFile::exists(nwind)) {
            w->nwind = nwind;
            int most = -1;
            const QStringList tables = output(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), nwind})
                                           .split(u'\n', Qt::SkipEmptyParts);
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
QStringList fill(catalogue::DataControl& data)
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

QString category(int i)
{
    return QStringLiteral("select* from tarvolin where category='%1'")
        .arg(QLatin1String(i % 2 ? "Action" : "Adventure"));
}

// First, so that the process's peak reflects the catalogue and not what other benchmarks leave.
void BM_PeakAfterLoading(benchmark::State& state)
{
    for (auto _ : state) {
        catalogue::DataControl data;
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
        catalogue::DataControl data;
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
    catalogue::DataControl data;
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
    catalogue::DataControl data;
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

// The peer of open + first re-read: the shell reading every row and column of the same file.
void BM_SqliteShellSelectAll(benchmark::State& state)
{
    for (auto _ : state) {
        if (!bench::runQuiet(QStringLiteral("sqlite3"),
                             {world().catalogue, QStringLiteral("select * from tarvolin")}))
            state.SkipWithError("sqlite3 failed");
    }
}
BENCHMARK(BM_SqliteShellSelectAll)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CategoryQuery(benchmark::State& state)
{
    catalogue::DataControl data;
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
        if (!bench::runQuiet(
                QStringLiteral("sqlite3"),
                {world().catalogue, QStringLiteral("select * from tarvolin where category='Action'")}))
            state.SkipWithError("sqlite3 failed");
    }
}
BENCHMARK(BM_SqliteShellCategory)->UseRealTime()->Unit(benchmark::kMillisecond);

// Selecting the last game of the full list, again and again.
void BM_SearchLastTitle(benchmark::State& state)
{
    catalogue::DataControl data;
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
    catalogue::DataControl data;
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
        catalogue::DataControl data;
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
    bench::compare({"open + first re-read, 100,000 rows", "BM_OpenAndFirstReRead", "BM_SqliteShellSelectAll",
                    "sqlite3 shell: select * from tarvolin, to /dev/null", 0, 1.0});
    bench::compare({"All Games fill, 100,000 rows", "BM_AllGamesFill", "BM_SqliteShellTitles",
                    "sqlite3 shell selecting the titles", 150, 3.0});
    // Read afresh, every column of every row is decoded (the record view needs them all), so its
    // peer is the shell reading every column too; the program's own fill is the kept result above.
    bench::compare({"All Games fill, 100,000 rows read afresh", "BM_AllGamesFillCold",
                    "BM_SqliteShellSelectAll", "sqlite3 shell: select * from tarvolin, every column as ours",
                    150, 0});
    bench::compare({"category query run afresh", "BM_CategoryQuery", "BM_SqliteShellCategory",
                    "sqlite3 shell running it", 0, 0});
    bench::compare({"search for the last title", "BM_SearchLastTitle", "", "", 5, 0});
    bench::compare({"first search after the list changed", "BM_FirstSearchAfterReRead", "", "", 5, 0});
    bench::compare({"Jet load of nwind's largest table", "BM_JetLoad", "BM_MdbExport",
                    "mdb-export of the same table", 0, 1.5});
    return true;
}();

} // namespace
