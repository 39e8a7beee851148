// The CD as an image file: the 10 MB walkthrough read from an image beside the same file read
// from a directory tree, what naming a 650 MB image as a drive adds to start-up, and how long
// the window stands still while a program's 400 MB directory is copied out of an image for
// its start.
#include "bench_support.h"
#include "files/dos_path.h"
#include "files/private_directory.h"
#include "files/text_file.h"
#include "platform/program_start.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

namespace fs = files;

// Test files for the walkthrough and drive map benchmarks: a directory tree, an image of it and a
// 650 MB image. The constructor returns early at a failed step and leaves ok false, so a user must
// look at ok before relying on the files; the paths are set in any case.
struct Cd {
    QTemporaryDir dir;
    QString tree, image, bigImage;
    bool ok = false;
    Cd()
    {
        tree = dir.filePath(QStringLiteral("cd"));
        image = dir.filePath(QStringLiteral("cd.iso"));
        bigImage = dir.filePath(QStringLiteral("big.iso"));
        QDir().mkpath(tree + QStringLiteral("/WALKTHRU"));
        QFile f(tree + QStringLiteral("/WALKTHRU/BIG.TXT"));
        if (!f.open(QIODevice::WriteOnly))
            return;
        QByteArray chunk;
        // The size counts what is in the file plus what still waits in chunk. Each line is 53
        // bytes (7 digits, 44 characters, CR LF), so the loop stops after 197,845 lines at
        // 10,485,785 bytes, the first total not below 10 MB.
        for (qint64 i = 0; f.size() + chunk.size() < 10 * 1024 * 1024; ++i) {
            chunk +=
                QByteArray::number(i).rightJustified(7) + " Go north, take the brass key, mind the pit.\r\n";
            if (chunk.size() > (1 << 20)) {
                f.write(chunk);
                chunk.clear();
            }
        }
        // The rest, at most 1 MB, that did not reach the flush limit inside the loop.
        f.write(chunk);
        f.close();
        // Without the tool ok stays false, and the tree benchmarks skip along with the image ones,
        // as a comparison needs both sides.
        if (QStandardPaths::findExecutable(QStringLiteral("xorriso")).isEmpty()) {
            std::fprintf(stderr, "xorriso is not installed; the image benchmarks are skipped\n");
            return;
        }
        if (!bench::runQuiet(QStringLiteral("xorriso"),
                             {"-as", "mkisofs", "-quiet", "-J", "-R", "-o", image, tree}))
            return;
        // A 650 MB image made quickly: the small one, its volume grown to 650 MB of holes.
        QFile::copy(image, bigImage);
        QFile big(bigImage);
        if (!big.open(QIODevice::ReadWrite))
            return;
        // 650 MB in sectors of 2048 bytes: 332,800, or 0x51400. In le that is 00 14 05 00, and be
        // holds the same bytes reversed.
        const quint32 blocks = 650u * 1024 * 1024 / 2048;
        const char le[4] = {char(blocks), char(blocks >> 8), char(blocks >> 16), char(blocks >> 24)};
        const char be[4] = {le[3], le[2], le[1], le[0]};
        // In ISO 9660 the primary volume descriptor is sector 16, and the volume's size in sectors
        // stands at byte 80 of it, little-endian first and then big-endian. Both copies must agree
        // with each other and with the file length set below.
        big.seek(16 * 2048 + 80);
        big.write(le, 4);
        big.write(be, 4);
        ok = big.resize(qint64(blocks) * 2048);
    }
};

Cd& cd()
{
    // Built on the first call, so a run that uses none of these benchmarks does not lay out the
    // files. The first call has to come before a timed loop. The temporary directory goes when the
    // program ends.
    static Cd c;
    return c;
}

void readWalkthrough(benchmark::State& state, bool fromImage)
{
    if (!cd().ok) {
        state.SkipWithError("no image");
        return;
    }
    fs::DriveMap map;
    if (fromImage)
        map.setImage(u'D', files::HostPath(cd().image));
    else
        map.set(u'D', files::HostPath(cd().tree));
    // The map is process-wide and stays set afterwards, so each benchmark that reads through D:
    // sets its own first. Opening the image happens here, outside the timed loop; buildMap
    // measures that part.
    fs::setDriveMap(map);
    for (auto _ : state) {
        // The path is in lower case while the names on disk are in upper case, so finding the file
        // regardless of case is part of the time on both sides.
        const fs::TextFile t = fs::readAssembledText(fs::DosPath(QStringLiteral("D:\\walkthru\\big.txt")));
        if (t.status != fs::TextRead::Ok || t.text.size() < 10'000'000)
            state.SkipWithError("walkthrough not read");
        benchmark::DoNotOptimize(t.text.constData());
    }
}

void BM_WalkthroughFromImage(benchmark::State& state) { readWalkthrough(state, true); }
void BM_WalkthroughFromTree(benchmark::State& state) { readWalkthrough(state, false); }
BENCHMARK(BM_WalkthroughFromImage)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkthroughFromTree)->UseRealTime()->Unit(benchmark::kMillisecond);

// The drive map as start-up builds it from drives.conf, naming the image or the tree.
void buildMap(benchmark::State& state, const QString& root)
{
    if (!cd().ok) {
        state.SkipWithError("no image");
        return;
    }
    const QString conf = cd().dir.filePath(QStringLiteral("drives.conf"));
    for (auto _ : state) {
        // Writing the configuration is kept out of the time. The file must be closed before timing
        // resumes, or its line could still sit in the buffer when fromSources reads it.
        state.PauseTiming();
        QFile f(conf);
        f.open(QIODevice::WriteOnly);
        f.write("D=" + QFile::encodeName(root) + "\n");
        f.close();
        state.ResumeTiming();
        const fs::DriveMap map = fs::DriveMap::fromSources({.drivesConf = fs::HostPath(conf)});
        if (!map.has(u'D'))
            state.SkipWithError("no drive");
        benchmark::DoNotOptimize(&map);
    }
}

void BM_MapWith650MBImage(benchmark::State& state) { buildMap(state, cd().bigImage); }
void BM_MapWithTree(benchmark::State& state) { buildMap(state, cd().tree); }
BENCHMARK(BM_MapWith650MBImage)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapWithTree)->UseRealTime()->Unit(benchmark::kMillisecond);

// A CD whose catalogue program lies beside 400 MB, as a tree and as an image, and a stand-in
// for wine that only notes where it ran.
struct ProgramCd {
    QTemporaryDir dir;
    QString tree, image, bin;
    bool ok = false;
    ProgramCd()
    {
        tree = dir.filePath(QStringLiteral("cd"));
        image = dir.filePath(QStringLiteral("cd.iso"));
        bin = dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(tree + QStringLiteral("/VIDEO"));
        QDir().mkpath(bin);
        QFile program(tree + QStringLiteral("/CATALOG.EXE"));
        if (!program.open(QIODevice::WriteOnly) || program.write("MZ catalog") != 10)
            return;
        program.close();
        QByteArray chunk(1024 * 1024, Qt::Uninitialized);
        quint32 x = 1;
        // A linear congruential generator that wraps at 32 bits; the top byte is taken because the
        // low bits of such a sequence repeat after short periods.
        for (char& c : chunk)
            c = char((x = x * 1103515245u + 12345u) >> 24);
        for (int i = 0; i < 40; ++i) {
            QFile f(tree + QStringLiteral("/VIDEO/PART%1.AVI").arg(i));
            if (!f.open(QIODevice::WriteOnly))
                return;
            for (int mb = 0; mb < 10; ++mb) {
                // The same noise is reused for all 400 chunks; file number and megabyte number in
                // the first two bytes make each one different.
                chunk[0] = char(i);
                chunk[1] = char(mb);
                if (f.write(chunk) != chunk.size())
                    return;
            }
        }
        const QString wine = bin + QStringLiteral("/wine");
        QFile script(wine);
        if (!script.open(QIODevice::WriteOnly))
            return;
        // $0 is the path the script was started by, so the note lands beside it as wine.ran. The
        // script uses nothing but shell built-ins and therefore works with a PATH that holds no
        // other programs.
        script.write("#!/bin/sh\necho \"$PWD\" > \"$0.ran\"\n");
        script.close();
        QFile::setPermissions(wine, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (QStandardPaths::findExecutable(QStringLiteral("xorriso")).isEmpty()) {
            std::fprintf(stderr, "xorriso is not installed; the program start from an image is skipped\n");
            return;
        }
        ok = bench::runQuiet(QStringLiteral("xorriso"),
                             {"-as", "mkisofs", "-quiet", "-J", "-R", "-o", image, tree});
    }
};

ProgramCd& programCd()
{
    static ProgramCd c;
    return c;
}

// The longest gap between the ticks of a 10 ms timer on the window's thread while `work` runs
// there, in ms.
double longestStall(const std::function<void()>& work)
{
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(10);
    // Ticks arrive only while work lets events run. If work blocks for 300 ms without doing so, no
    // tick comes and the whole 300 ms is the gap.
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    ticks.start();
    work();
    // The stretch from the last tick to the end of work counts too. With ticks at 10, 20 and 70 ms
    // and an end at 75, the gaps are 10, 10, 50 and 5, and the result is 50.
    longest = std::max(longest, clock.nsecsElapsed() - last);
    return double(longest) / 1e6;
}

// View Catalog's start from the image: a fresh image drive each time, so the whole directory is
// copied again; the copy goes once the stand-in has run.
void BM_StallStartingFromAnImage(benchmark::State& state)
{
    // This must come before PATH is replaced, since the first call runs xorriso.
    ProgramCd& cd = programCd();
    if (!cd.ok) {
        state.SkipWithError("no image");
        return;
    }
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(cd.bin));
    const QString ran = cd.bin + QStringLiteral("/wine.ran");
    for (auto _ : state) {
        fs::DriveMap map;
        map.setImage(u'D', files::HostPath(cd.image));
        fs::setDriveMap(map);
        // A note left by the previous round would end the wait below at once and name a directory
        // already removed.
        QFile::remove(ran);
        bool started = false;
        const double stall =
            longestStall([&] { started = platform::programs().start(QStringLiteral("D:\\catalog.exe")); });
        // Manual time is given in seconds: a stall of 50 ms is passed as 0.05.
        state.SetIterationTime(stall / 1e3);
        // Polls every 5 ms for about 5 seconds at most. This wait is not part of the stall.
        for (int waited = 0; !QFile::exists(ran) && waited < 5000; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QFile f(ran);
        if (!started || !f.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the program did not start");
            break;
        }
        const QString copy = QString::fromLocal8Bit(f.readAll()).trimmed();
        if (QFileInfo(copy + QStringLiteral("/VIDEO/PART39.AVI")).size() != 10 * 1024 * 1024)
            state.SkipWithError("the copy is not whole");
        // Entries of a read-only directory cannot be deleted, so this precedes the removal.
        // Without the removal each round would leave another 400 MB behind.
        fs::makeTreeWritable(copy);
        QDir(copy).removeRecursively();
    }
    qputenv("PATH", savedPath);
}

// What a window waiting for the same copy would stand still for: cp of the directory tree.
void BM_CpOfTheProgramsDirectory(benchmark::State& state)
{
    ProgramCd& cd = programCd();
    if (!cd.ok) {
        state.SkipWithError("no image");
        return;
    }
    const QString to = cd.dir.filePath(QStringLiteral("cp"));
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        if (!bench::runQuiet(QStringLiteral("cp"), {"-r", cd.tree, to}))
            state.SkipWithError("cp failed");
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        // The target must be gone before the next round: cp -r into an existing directory would
        // put the tree inside it instead of creating it. The removal comes after the time is
        // taken.
        QDir(to).removeRecursively();
    }
}

BENCHMARK(BM_StallStartingFromAnImage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CpOfTheProgramsDirectory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Runs during static initialisation, before main; the returned value merely gives the constant
// something to hold. Benchmarks are named by strings here, so renaming a function means changing
// its string as well, which the compiler does not check.
const bool compared = [] {
    bench::compare({"10 MB walkthrough read from an image", "BM_WalkthroughFromImage",
                    "BM_WalkthroughFromTree", "the same file from the directory tree", 0, 1.2});
    bench::compare({"drive map naming a 650 MB image (opening it)", "BM_MapWith650MBImage", "BM_MapWithTree",
                    "the map naming the directory tree", 20, 0});
    bench::compare({"longest stall of the window, a program started from an image (400 MB directory copied)",
                    "BM_StallStartingFromAnImage", "BM_CpOfTheProgramsDirectory",
                    "cp -r of that directory (what waiting for the copy would freeze)", 50, 0});
    return true;
}();

} // namespace
