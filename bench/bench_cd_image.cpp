// The CD as an image file: the 10 MB walkthrough read from an image beside the same file read
// from a directory tree, and what naming a 650 MB image as a drive adds to start-up.
#include "files/dos_path.h"
#include "files/text_file.h"
#include "bench_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

namespace fs = files;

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
        for (qint64 i = 0; f.size() + chunk.size() < 10 * 1024 * 1024; ++i) {
            chunk += QByteArray::number(i).rightJustified(7) + " Go north, take the brass key, mind the pit.\r\n";
            if (chunk.size() > (1 << 20)) {
                f.write(chunk);
                chunk.clear();
            }
        }
        f.write(chunk);
        f.close();
        if (QStandardPaths::findExecutable(QStringLiteral("xorriso")).isEmpty()) {
            std::fprintf(stderr, "xorriso is not installed; the image benchmarks are skipped\n");
            return;
        }
        if (!bench::runQuiet(QStringLiteral("xorriso"), {"-as", "mkisofs", "-quiet", "-J", "-R", "-o", image, tree}))
            return;
        // A 650 MB image made quickly: the small one, its volume grown to 650 MB of holes.
        QFile::copy(image, bigImage);
        QFile big(bigImage);
        if (!big.open(QIODevice::ReadWrite))
            return;
        const quint32 blocks = 650u * 1024 * 1024 / 2048;
        const char le[4] = {char(blocks), char(blocks >> 8), char(blocks >> 16), char(blocks >> 24)};
        const char be[4] = {le[3], le[2], le[1], le[0]};
        big.seek(16 * 2048 + 80);
        big.write(le, 4);
        big.write(be, 4);
        ok = big.resize(qint64(blocks) * 2048);
    }
};

Cd& cd()
{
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
    fs::setDriveMap(map);
    for (auto _ : state) {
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

const bool compared = [] {
    bench::compare({"10 MB walkthrough read from an image", "BM_WalkthroughFromImage",
                    "BM_WalkthroughFromTree", "the same file from the directory tree", 0, 1.2});
    bench::compare({"drive map naming a 650 MB image (opening it)", "BM_MapWith650MBImage",
                    "BM_MapWithTree", "the map naming the directory tree", 20, 0});
    return true;
}();

} // namespace
