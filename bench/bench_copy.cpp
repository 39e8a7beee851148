// Copying 1,000 files of 200 MB in all from the CD to a new directory, as the utility copier
// does, beside cp of the same files in the same run; and again over the first copies.
#include "bench_support.h"

#include "common/destination.h"
#include "files/dos_path.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kFiles = 1000;
constexpr qint64 kTotal = 200LL * 1024 * 1024;

struct World {
    QTemporaryDir dir;
    std::vector<common::CopyFile> files;  // DOS sources on D:
    QStringList hostSources;
    int next = 0;
    bool ok = true;

    World()
    {
        QDir root(dir.path());
        ok = root.mkpath("c") && root.mkpath("cd/utility/BIG");
        files::DriveMap map;
        map.set(u'C', files::HostPath(root.filePath("c")));
        map.set(u'D', files::HostPath(root.filePath("cd")));
        files::setDriveMap(map);
        // As the configuration names it: the CD is read through its own tree, links kept inside.
        files::setCdRoot(files::DosPath(QStringLiteral("D:\\")));
        // Sizes from 100 to 300 KB around the mean, bytes that neither compress nor leave holes.
        const qint64 mean = kTotal / kFiles;
        quint32 seed = 12345;
        for (int i = 0; ok && i < kFiles; ++i) {
            const qint64 size = mean + (i % 2 ? 1 : -1) * (i % 97) * 1024;
            QByteArray bytes(size, Qt::Uninitialized);
            for (qsizetype k = 0; k + 4 <= bytes.size(); k += 4) {
                seed = seed * 1664525u + 1013904223u;
                std::memcpy(bytes.data() + k, &seed, 4);
            }
            const QString name = QStringLiteral("file%1.bin").arg(i, 4, 10, QLatin1Char('0'));
            const QString host = root.filePath("cd/utility/BIG/" + name);
            QFile f(host);
            ok = f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
            files.push_back({QStringLiteral("D:\\utility\\BIG\\") + name, name});
            hostSources << host;
        }
        if (!ok)
            std::fprintf(stderr, "could not lay out the source files\n");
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

bool copyOurs(World& w, const QString& name)
{
    const QString path = QStringLiteral("C:\\") + name;
    return common::MakeDestination(path) == common::Destination::Ready &&
           common::CopyFilesTo(path, w.files).isEmpty();
}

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

} // namespace

BENCHMARK(BM_CopyFilesTo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_Cp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_CopyFilesToReplacing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kReplacingRounds);
BENCHMARK(BM_CpReplacing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kReplacingRounds);

static const bool compared = bench::compare({"copying 1,000 files / 200 MB into a new directory", "BM_CopyFilesTo",
                                             "BM_Cp", "cp of the same files", 0, 1.2});
static const bool comparedReplacing = bench::compare({"copying them again over the first copies",
                                                      "BM_CopyFilesToReplacing", "BM_CpReplacing",
                                                      "cp of the same files", 0, 0});
