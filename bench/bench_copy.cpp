// Copying 1,000 files of 200 MB in all from the CD to a new directory, as the utility copier
// does, beside cp of the same files in the same run; and again over the first copies. Then
// 10,000 small files, from a tree and from an image of it, beside cp of the tree. Every copy
// of ours lets events run between files, as the copy dialogs do.
#include "bench_support.h"

#include "common/destination.h"
#include "files/dos_path.h"
#include "platform/event_pump.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kFiles = 1000;
constexpr qint64 kTotal = 200LL * 1024 * 1024;
constexpr int kSmallFiles = 10000;

// Bytes that neither compress nor leave holes.
QByteArray noise(qint64 size, quint32& seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype k = 0; k + 4 <= bytes.size(); k += 4) {
        seed = seed * 1664525u + 1013904223u;
        std::memcpy(bytes.data() + k, &seed, 4);
    }
    return bytes;
}

struct World {
    QTemporaryDir dir;
    std::vector<common::CopyFile> files; // DOS sources on D:
    QStringList hostSources;
    // 10,000 files of 1 to 4 KB, on D: in a tree and on E: in an image of that tree.
    std::vector<common::CopyFile> smallFromTree, smallFromImage;
    QStringList smallHostSources;
    bool image = false; // xorriso made the image
    int next = 0;
    bool ok = true;

    World()
    {
        QDir root(dir.path());
        ok = root.mkpath("c") && root.mkpath("cd/utility/BIG") && root.mkpath("cd/small/utility/MANY");
        files::DriveMap map;
        map.set(u'C', files::HostPath(root.filePath("c")));
        map.set(u'D', files::HostPath(root.filePath("cd")));
        // Sizes from 100 to 300 KB around the mean.
        const qint64 mean = kTotal / kFiles;
        quint32 seed = 12345;
        for (int i = 0; ok && i < kFiles; ++i) {
            const qint64 size = mean + (i % 2 ? 1 : -1) * (i % 97) * 1024;
            const QByteArray bytes = noise(size, seed);
            const QString name = QStringLiteral("file%1.bin").arg(i, 4, 10, QLatin1Char('0'));
            const QString host = root.filePath("cd/utility/BIG/" + name);
            QFile f(host);
            ok = f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
            files.push_back({QStringLiteral("D:\\utility\\BIG\\") + name, name});
            hostSources << host;
        }
        for (int i = 0; ok && i < kSmallFiles; ++i) {
            const QString name = QStringLiteral("tool%1.dat").arg(i, 5, 10, QLatin1Char('0'));
            const QString host = root.filePath("cd/small/utility/MANY/" + name);
            QFile f(host);
            const QByteArray bytes = noise(1024 + (i % 13) * 256, seed);
            ok = f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
            smallFromTree.push_back({QStringLiteral("D:\\small\\utility\\MANY\\") + name, name});
            smallFromImage.push_back({QStringLiteral("E:\\utility\\MANY\\") + name, name});
            smallHostSources << host;
        }
        const QString iso = root.filePath("small.iso");
        image = ok && bench::runQuiet("xorriso", {"-as", "mkisofs", "-quiet", "-R", "-J", "-o", iso,
                                                  root.filePath("cd/small")});
        if (image)
            image = map.setImage(u'E', files::HostPath(iso));
        files::setDriveMap(map);
        // As the configuration names it: the CD is read through its own tree, links kept inside.
        files::setCdRoot(files::DosPath(QStringLiteral("D:\\")));
        if (!ok)
            std::fprintf(stderr, "could not lay out the source files\n");
        if (ok && !image)
            std::fprintf(stderr, "no image of the small files (is xorriso installed?)\n");
    }
    // A directory name not used before, so each run copies into a new directory.
    QString fresh() { return QStringLiteral("RUN%1").arg(++next); }
    QString host(const QString& name) const { return QDir(dir.path()).filePath("c/" + name); }
};

World& world()
{
    static World w;
    return w;
}

// Flushes what the last copy left dirty, so its write-back does not land on the next one.
void settle(const World& w)
{
    const int fd = ::open(QFile::encodeName(w.dir.path()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// As the copy dialogs copy: events run between files.
bool copyFiles(const std::vector<common::CopyFile>& files, const QString& name)
{
    const QString path = QStringLiteral("C:\\") + name;
    return common::MakeDestination(path) == common::Destination::Ready &&
           common::CopyFilesTo(path, common::eachOf(files), [] {
               platform::DoEvents();
               return true;
           }).isEmpty();
}

bool copyOurs(World& w, const QString& name) { return copyFiles(w.files, name); }

bool copyPeer(World& w, const QString& name)
{
    QDir().mkdir(w.host(name));
    return bench::runQuiet("cp", QStringList(w.hostSources) << w.host(name));
}

// Ours and cp take turns, each going first every other round, so that neither always meets
// the machine in the state the other left it in.
struct Samples {
    std::vector<double> ours, peer, oursReplacing, peerReplacing;
    bool ok = true;
};

constexpr int kRounds = 10;
constexpr int kReplacingRounds = 5;

// Rounds of ours and cp in turns: copy(ours) is timed, tidy() after it is not.
bool inTurns(const World& w, int rounds, const std::function<bool(bool ours)>& copy,
             const std::function<void()>& tidy, std::vector<double>& ours, std::vector<double>& peer)
{
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool oursNow = (round + turn) % 2 == 0;
            settle(w);
            QElapsedTimer t;
            t.start();
            if (!copy(oursNow))
                return false;
            (oursNow ? ours : peer).push_back(msSince(t));
            tidy();
        }
    }
    return true;
}

const Samples& samples()
{
    static const Samples s = [] {
        Samples out;
        World& w = world();
        out.ok = w.ok;
        // One of each first, unmeasured: the page cache holds the sources from here on.
        for (auto copy : {copyOurs, copyPeer}) {
            const QString name = w.fresh();
            out.ok = out.ok && copy(w, name);
            QDir(w.host(name)).removeRecursively();
        }
        QString name;
        out.ok = out.ok && inTurns(
                               w, kRounds,
                               [&](bool ours) {
                                   name = w.fresh();
                                   return ours ? copyOurs(w, name) : copyPeer(w, name);
                               },
                               [&] { QDir(w.host(name)).removeRecursively(); }, out.ours, out.peer);
        // Over the files a first copy left: every one replaced.
        const QString oursDir = w.fresh();
        const QString peerDir = w.fresh();
        out.ok = out.ok && copyOurs(w, oursDir) && copyPeer(w, peerDir) &&
                 inTurns(
                     w, kReplacingRounds,
                     [&](bool ours) { return ours ? copyOurs(w, oursDir) : copyPeer(w, peerDir); }, [] {},
                     out.oursReplacing, out.peerReplacing);
        QDir(w.host(oursDir)).removeRecursively();
        QDir(w.host(peerDir)).removeRecursively();
        if (!out.ok)
            std::fprintf(stderr, "a copy failed\n");
        return out;
    }();
    return s;
}

// The small files: from the tree, from the image, half of them from the image, and cp of the
// tree, each round in another order.
struct SmallSamples {
    std::vector<double> tree, image, imageHalf, peer;
    bool ok = true;
};

constexpr int kSmallRounds = 5;

const SmallSamples& smallSamples()
{
    static const SmallSamples s = [] {
        SmallSamples out;
        World& w = world();
        out.ok = w.ok && w.image;
        if (!out.ok)
            return out;
        const std::vector<common::CopyFile> half(w.smallFromImage.begin(),
                                                 w.smallFromImage.begin() + kSmallFiles / 2);
        struct Way {
            std::function<bool(const QString&)> copy;
            std::vector<double>* samples;
        };
        const Way ways[] = {
            {[&](const QString& name) { return copyFiles(w.smallFromTree, name); }, &out.tree},
            {[&](const QString& name) { return copyFiles(w.smallFromImage, name); }, &out.image},
            {[&](const QString& name) { return copyFiles(half, name); }, &out.imageHalf},
            {[&](const QString& name) {
                 QDir().mkdir(w.host(name));
                 return bench::runQuiet("cp", QStringList(w.smallHostSources) << w.host(name));
             },
             &out.peer},
        };
        constexpr int kWays = int(std::size(ways));
        // One of each first, unmeasured.
        for (const Way& way : ways) {
            const QString name = w.fresh();
            out.ok = out.ok && way.copy(name);
            QDir(w.host(name)).removeRecursively();
        }
        for (int round = 0; out.ok && round < kSmallRounds; ++round) {
            for (int turn = 0; out.ok && turn < kWays; ++turn) {
                const Way& way = ways[(round + turn) % kWays];
                const QString name = w.fresh();
                settle(w);
                QElapsedTimer t;
                t.start();
                out.ok = way.copy(name);
                way.samples->push_back(msSince(t));
                QDir(w.host(name)).removeRecursively();
            }
        }
        if (!out.ok)
            std::fprintf(stderr, "a copy of the small files failed\n");
        return out;
    }();
    return s;
}

void reportSmall(benchmark::State& state, const std::vector<double> SmallSamples::*which)
{
    const SmallSamples& s = smallSamples();
    size_t i = 0;
    for (auto _ : state) {
        if (!s.ok || i >= (s.*which).size()) {
            state.SkipWithError(world().image ? "copy failed" : "no image (xorriso)");
            break;
        }
        state.SetIterationTime((s.*which)[i++] / 1e3);
    }
}

void report(benchmark::State& state, const std::vector<double> Samples::*which)
{
    const Samples& s = samples();
    size_t i = 0;
    for (auto _ : state) {
        if (!s.ok || i >= (s.*which).size()) {
            state.SkipWithError("copy failed");
            break;
        }
        state.SetIterationTime((s.*which)[i++] / 1e3);
    }
}

void BM_CopyFilesTo(benchmark::State& state) { report(state, &Samples::ours); }
void BM_Cp(benchmark::State& state) { report(state, &Samples::peer); }
void BM_CopyFilesToReplacing(benchmark::State& state) { report(state, &Samples::oursReplacing); }
void BM_CpReplacing(benchmark::State& state) { report(state, &Samples::peerReplacing); }
void BM_SmallFromTree(benchmark::State& state) { reportSmall(state, &SmallSamples::tree); }
void BM_SmallFromImage(benchmark::State& state) { reportSmall(state, &SmallSamples::image); }
void BM_HalfFromImage(benchmark::State& state) { reportSmall(state, &SmallSamples::imageHalf); }
void BM_SmallCp(benchmark::State& state) { reportSmall(state, &SmallSamples::peer); }

} // namespace

BENCHMARK(BM_CopyFilesTo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_Cp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_CopyFilesToReplacing)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kReplacingRounds);
BENCHMARK(BM_CpReplacing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kReplacingRounds);

static const bool compared = bench::compare({"copying 1,000 files / 200 MB into a new directory",
                                             "BM_CopyFilesTo", "BM_Cp", "cp of the same files", 0, 1.2});
// Replacing a file keeps the old one until the new one is complete: it takes a hidden name and
// a rename, where cp truncates the old file in place (and loses it when the copy fails).
static const bool comparedReplacing =
    bench::compare({"copying them again over the first copies", "BM_CopyFilesToReplacing", "BM_CpReplacing",
                    "cp of the same files", 0, 1.2});

BENCHMARK(BM_SmallFromTree)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSmallRounds);
BENCHMARK(BM_SmallFromImage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSmallRounds);
BENCHMARK(BM_HalfFromImage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSmallRounds);
BENCHMARK(BM_SmallCp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSmallRounds);

static const bool comparedImage =
    bench::compare({"copying 10,000 small files from an image", "BM_SmallFromImage", "BM_SmallFromTree",
                    "the same files from a tree", 0, 1.5});
static const bool comparedImageCp =
    bench::compare({"copying 10,000 small files from an image", "BM_SmallFromImage", "BM_SmallCp",
                    "cp of the tree", 0, 1.5});
static const bool comparedTreeCp = bench::compare(
    {"copying 10,000 small files from a tree", "BM_SmallFromTree", "BM_SmallCp", "cp of the tree", 0, 0});
// Linear in its files: twice the files, at most a little over twice the time.
static const bool comparedHalf =
    bench::compare({"10,000 files from an image beside 5,000 (linear: 2)", "BM_SmallFromImage",
                    "BM_HalfFromImage", "5,000 of the files", 0, 2.2});
