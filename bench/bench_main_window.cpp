// The main window's hot paths on big data: a 10 MB walkthrough into the document box (beside
// cat reading the same file), and selecting a game in a 100,000-row catalogue.
#include "bench_support.h"
#include "common/app_values.h"
#include "files/dos_path.h"
#include "main/form1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// A walkthrough of about `bytes` bytes in lines of 50 characters, CR LF ended; with another
// line end it holds the same lines.
QString writeWalkthrough(qint64 bytes, const QByteArray& lineEnd = "\r\n")
{
    const QString kind = lineEnd == "\r\n" ? QString()
                         : lineEnd == "\n" ? QStringLiteral("lf")
                                           : QStringLiteral("cr");
    const QString name = QStringLiteral("walk%1%2").arg(bytes / (1024 * 1024)).arg(kind);
    const QString path = workDir().filePath(QStringLiteral("cd/walkthru/%1.txt").arg(name));
    if (QFile::exists(path))
        return name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray chunk;
    const qint64 shorter = 2 - lineEnd.size();
    for (qint64 i = 0; f.size() + chunk.size() + i * shorter < bytes; ++i) {
        chunk += QByteArray::number(i).rightJustified(7) + " Go north, take the brass key, mind the pit." +
                 lineEnd;
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
    return name;
}

struct World {
    std::unique_ptr<Form1> form;
    World()
    {
        files::DriveMap map;
        map.set(u'D', files::HostPath(workDir().filePath(QStringLiteral("cd"))));
        map.set(u'C', files::HostPath(workDir().filePath(QStringLiteral("c"))));
        files::setDriveMap(map);
        common::CdRoot = QStringLiteral("D:\\");
        common::InstallDir = QStringLiteral("C:\\");
        form = std::make_unique<Form1>();
    }
};

QString walkthroughPath(const QString& name)
{
    return workDir().filePath(QStringLiteral("cd/walkthru/%1.txt").arg(name));
}

void BM_WalkthroughIntoTextBox(benchmark::State& state)
{
    // Every load measured as a first load: glibc would reuse the memory of a 10 MB load from
    // one pass to the next but never that of a 20 MB one (its moving mmap threshold stops at
    // 32 MB), which would measure the allocator rather than the loader.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    // A second argument picks other line ends: 1 LF alone (as Linux tools leave it), 2 a lone CR.
    static const QByteArray kLineEnds[] = {"\r\n", "\n", "\r"};
    const QByteArray& lineEnd = kLineEnds[state.range(1)];
    const QString name = writeWalkthrough(state.range(0) * 1024 * 1024, lineEnd);
    World world;
    for (auto _ : state) {
        state.PauseTiming();
        world.form->setText6(QString());
        state.ResumeTiming();
        world.form->LoadTextFile(QStringLiteral("walkthru\\") + name);
    }
    if (world.form->text6().size() < state.range(0) * 512 * 1024)
        state.SkipWithError("walkthrough not shown");
}

void BM_CatWalkthrough(benchmark::State& state)
{
    const QString path = walkthroughPath(writeWalkthrough(state.range(0) * 1024 * 1024));
    for (auto _ : state) {
        if (!bench::runQuiet(QStringLiteral("cat"), {path}))
            state.SkipWithError("cat failed");
    }
}

// The floor under the load: the text's UTF-16 characters written once into fresh memory, as
// every first load must (its pages come from the kernel one fault at a time).
void BM_FreshText(benchmark::State& state)
{
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    const QString name = writeWalkthrough(state.range(0) * 1024 * 1024);
    World world;
    world.form->LoadTextFile(QStringLiteral("walkthru\\") + name);
    const qsizetype size = world.form->text6().size();
    world.form->setText6(QString());
    for (auto _ : state) {
        QString text(size, Qt::Uninitialized);
        std::fill_n(text.data(), size, QChar(u'x'));
        benchmark::DoNotOptimize(text.data());
        state.PauseTiming();
        text = QString();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_WalkthroughIntoTextBox)
    ->Name("BM_Walkthrough10MB")
    ->Args({10, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_CatWalkthrough)
    ->Name("BM_Cat10MB")
    ->Arg(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_FreshText)
    ->Name("BM_FreshText10MB")
    ->Arg(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_WalkthroughIntoTextBox)
    ->Name("BM_Walkthrough10MB_LF")
    ->Args({10, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_WalkthroughIntoTextBox)
    ->Name("BM_Walkthrough10MB_CR")
    ->Args({10, 2})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_WalkthroughIntoTextBox)
    ->Name("BM_Walkthrough20MB")
    ->Args({20, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_CatWalkthrough)
    ->Name("BM_Cat20MB")
    ->Arg(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

const bool compared10 = bench::compare({"10 MB walkthrough into the text box", "BM_Walkthrough10MB",
                                        "BM_Cat10MB", "cat of the same file", 500, 5});
const bool comparedFloor =
    bench::compare({"10 MB walkthrough into the text box, beside its floor", "BM_Walkthrough10MB",
                    "BM_FreshText10MB", "its characters written once into fresh memory", 0, 0});
const bool comparedLf = bench::compare({"10 MB walkthrough, LF line ends", "BM_Walkthrough10MB_LF",
                                        "BM_Walkthrough10MB", "the CR LF walkthrough", 0, 1.1});
const bool comparedCr = bench::compare({"10 MB walkthrough, lone CR line ends", "BM_Walkthrough10MB_CR",
                                        "BM_Walkthrough10MB", "the CR LF walkthrough", 0, 1.1});
const bool compared20 = bench::compare({"20 MB walkthrough into the text box", "BM_Walkthrough20MB",
                                        "BM_Cat20MB", "cat of the same file", 0, 0});
const bool linear = bench::compare({"20 MB against 10 MB (linear: <= 2.2x)", "BM_Walkthrough20MB",
                                    "BM_Walkthrough10MB", "the 10 MB load", 0, 2.2});

void BM_SelectGameAt100kRows(benchmark::State& state)
{
    QDir().mkpath(workDir().filePath(QStringLiteral("c")));
    bench::writeCatalogue(workDir().filePath(QStringLiteral("c/TARVOLIN.MDB")),
                          {.overview = QStringLiteral("big")});
    QDir().mkpath(workDir().filePath(QStringLiteral("cd/overview")));
    QFile overview(workDir().filePath(QStringLiteral("cd/overview/big.txt")));
    overview.open(QIODevice::WriteOnly);
    for (int i = 0; overview.size() < 10 * 1024; ++i)
        overview.write("A long overview line of the game, to make ten kilobytes.\r\n");
    overview.close();

    QFile config(workDir().filePath(QStringLiteral("c/velmaro.ini")));
    config.open(QIODevice::WriteOnly);
    config.write("D:\\\r\nC:\\\r\n");
    config.close();
    World world;
    QDir::setCurrent(workDir().filePath(QStringLiteral("c")));
    world.form->Form_Load();
    GameList* list = world.form->ui.List1;
    if (list->count() != 100000) {
        state.SkipWithError("catalogue not listed");
        return;
    }
    // Alternate between the last two games, so every pass selects a new entry.
    int row = list->count() - 1;
    for (auto _ : state) {
        list->setCurrentRow(row); // the record view: the search, then the 10 KB overview
        row = row == list->count() - 1 ? list->count() - 2 : list->count() - 1;
    }
    if (!world.form->text6().contains(QStringLiteral("ten kilobytes")))
        state.SkipWithError("overview not shown");
}
BENCHMARK(BM_SelectGameAt100kRows)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(50);
const bool comparedSelect = bench::compare(
    {"selecting a game at 100,000 rows (search + 10 KB overview)", "BM_SelectGameAt100kRows", "", "", 10, 0});

} // namespace
