// Find in All Games on a CD of 100,000 games' texts (about 300 MB of guides, made here in a
// temporary directory): building the index through the real window, a query, the index's
// size, and how long the window's thread waits while the index builds, beside
// grep -r -l -i -F of one word over the same tree in the same run.
#include "bench_support.h"
#include "common/all_games_index.h"
#include "common/app_values.h"
#include "dialogs/find_all.h"
#include "files/dos_path.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// The same count sizes the catalogue and drives the loop that writes the texts, so each row of the
// catalogue has its files. With the divisors used there it gives 100,000 overviews, 75,000
// walkthroughs, 80,000 cheats and 14,285 utility texts: 269,285 in all.
constexpr int kGames = 100000;
const char* const kRareWord = "zanzibar"; // in about one text of a thousand

// Guides as 1990s text files are: lines of at most 70 columns ending in CR LF, headings
// underlined, indented paragraphs, punctuation, now and then a Windows-1252 accent; words
// drawn from a vocabulary of 50,000 by Zipf's law, short words the common ones, and each guide
// coming back to words of its own (its game's places, people and things) as guides do.
class Guides {
public:
    // The fixed seed gives the same random sequence in each run, so figures from one build can be
    // set beside one another. The vocabulary is made once here, and text() then goes on drawing
    // from the same generator, so a guide depends on how many were made before it.
    Guides() : m_random(1996)
    {
        const char* letters = "etaoinshrdlcumwfgypbvkjxqz";
        const double weights[] = {12.7, 9.1, 8.2, 7.5, 7.0, 6.7, 6.3, 6.1, 6.0, 4.3, 4.0, 2.8, 2.8,
                                  2.4,  2.4, 2.2, 2.0, 2.0, 1.9, 1.5, 1.0, 0.8, 0.2, 0.2, 0.1, 0.1};
        std::discrete_distribution<int> letter(std::begin(weights), std::end(weights));
        // Starting the set with the rare word keeps it out of the vocabulary: a random word that
        // happened to spell it would be refused and drawn again, and the count of texts holding it
        // would stay that of the planted ones.
        std::set<std::string> seen{kRareWord};
        double sum = 0;
        for (int rank = 0; rank < 50000; ++rank) {
            // The length follows the rank: 2 or 3 letters for the first 20 words, 3 to 5 up to
            // rank 299, 4 to 7 up to rank 2999, and 5 to 10 for the rest.
            const int length = rank < 20     ? 2 + int(m_random() % 2)
                               : rank < 300  ? 3 + int(m_random() % 3)
                               : rank < 3000 ? 4 + int(m_random() % 4)
                                             : 5 + int(m_random() % 6);
            std::string word;
            do {
                word.clear();
                for (int i = 0; i < length; ++i)
                    word += letters[letter(m_random)];
            } while (!seen.insert(word).second);
            m_words.push_back(word);
            // The running sums turn a uniform draw into a rank. Rank 0 weighs 1 and rank 1 about
            // 0.483, so the sums begin 1, 1.483; a draw of 1.2 lies past the first and below the
            // second, and picks rank 1.
            sum += 1.0 / std::pow(rank + 1, 1.05);
            m_cumulative.push_back(sum);
        }
    }
    const std::string& word(int rank) const { return m_words[std::size_t(rank)]; }

    // Returns at least `bytes` bytes, usually somewhat more, because the size is tested between
    // paragraphs and a paragraph once begun is finished.
    std::string text(std::size_t bytes, bool rare)
    {
        std::string out;
        out.reserve(bytes + 200);
        std::uniform_real_distribution<double> pick(0, m_cumulative.back());
        const auto next = [&] {
            if (m_random() % 3000 == 0) {
                // These are single Windows-1252 bytes, not UTF-8. One literal is split in two
                // because a hex escape takes in all the hex digits that follow it, and the b and e
                // after \xdc would be read as part of the number.
                static const char* const accented[] = {"caf\xe9",
                                                       "\xdc"
                                                       "ber",
                                                       "se\xf1or", "na\xefve", "d\xe9j\xe0"};
                return std::string(accented[m_random() % 5]);
            }
            const auto at = std::upper_bound(m_cumulative.begin(), m_cumulative.end(), pick(m_random));
            // Rounding can make the draw equal the last sum; upper_bound then returns the end,
            // index 50000, and the cap brings it back to the last word.
            return m_words[std::size_t(std::min<std::ptrdiff_t>(at - m_cumulative.begin(), 49999))];
        };
        std::vector<std::string> own;
        // Between 12 and 31 words of rank 300 or above, so none of the very common ones; about 12
        // words in a hundred of the guide are then taken from this list.
        for (int k = 0, n = 12 + int(m_random() % 20); k < n; ++k)
            own.push_back(m_words[std::size_t(300 + m_random() % 49700)]);
        const auto drawn = next;
        const auto word = [&] { return m_random() % 100 < 12 ? own[m_random() % own.size()] : drawn(); };
        // A byte offset inside the text from which the rare word is due, or npos, which no size
        // reaches, for a text without it.
        std::size_t plantAt =
            rare ? std::size_t(m_random() % std::max<std::size_t>(bytes, 1)) : std::string::npos;
        while (out.size() < bytes) {
            if (m_random() % 8 == 0) {
                std::string heading;
                for (int k = 0, n = 2 + int(m_random() % 3); k < n; ++k) {
                    if (k)
                        heading += ' ';
                    heading += word();
                }
                // The range test changes ASCII letters alone; the accented bytes stay as they are.
                std::transform(heading.begin(), heading.end(), heading.begin(),
                               [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; });
                out +=
                    heading + "\r\n" + std::string(heading.size(), m_random() % 2 ? '-' : '=') + "\r\n\r\n";
            }
            const std::string indent(std::size_t(std::array<int, 4>{0, 0, 2, 4}[m_random() % 4]), ' ');
            std::string line = indent;
            bool capital = true;
            for (int k = 0, n = 10 + int(m_random() % 50); k < n; ++k) {
                // The first word to start at or past the offset is replaced, and the offset is
                // then cleared so that it happens no more than once. The capital Z cannot come
                // from the lowercase vocabulary, which makes the comparison below a sure sign of
                // planting; it is also why grep needs -i.
                std::string w = out.size() + line.size() >= plantAt ? std::string("Zanzibar") : word();
                if (w == "Zanzibar")
                    plantAt = std::string::npos;
                if (capital && w[0] >= 'a' && w[0] <= 'z')
                    w[0] = char(w[0] - 32);
                // Cleared before the punctuation is chosen, since a full stop sets it again for
                // the next word.
                capital = false;
                const unsigned r = m_random() % 100;
                if (r < 7)
                    w += ',';
                else if (r < 15)
                    w += '.', capital = true;
                // The 1 is the space before the word. A line of 62 takes a word of 7 and ends at
                // 70 exactly; a word of 8 would make 71 and goes to a new line with the same
                // indent.
                if (line.size() + w.size() + 1 > 70) {
                    out += line + "\r\n";
                    line = indent;
                }
                if (line.size() > indent.size())
                    line += ' ';
                line += w;
            }
            out += line + "\r\n\r\n";
        }
        return out;
    }

private:
    std::mt19937_64 m_random;
    std::vector<std::string> m_words;
    std::vector<double> m_cumulative;
};

// Building this also changes the state of the whole process: drive map, install and CD paths, and
// the cache directory in the environment. It must exist before an index or a window is made. The
// temporary directory goes when the object is destroyed.
struct Cd {
    QTemporaryDir dir;
    QString tree; // the CD root
    qint64 textBytes = 0; // the texts as their sizes say
    qint64 textBlocks = 0; // and as the disk holds them
    qint64 texts = 0;
    std::string commonWord; // in about one text of ten

    Cd()
    {
        tree = dir.filePath(QStringLiteral("cd"));
        QDir root(dir.path());
        for (const char* d : {"cd/overview", "cd/walkthru", "cd/cheat", "cd/utility", "c/VELMARO", "cache"})
            root.mkpath(QString::fromLatin1(d));
        bench::writeCatalogue(dir.filePath(QStringLiteral("c/VELMARO/TARVOLIN.MDB")), {kGames, QString()});
        Guides guides;
        // Rank 100 weighs 101 to the power -1.05, about 0.0079, of a total near 8.9: some 0.09
        // percent of the draws, which over the one or two hundred words of an average text comes
        // to about one text in ten.
        commonWord = guides.word(100);
        std::mt19937_64 random(7);
        // A factor with mean 1 that is often small and now and then large: 0.5 makes a 720-byte
        // mean into 360 bytes, 3 makes it 2160. The floor of 40 keeps a text from being almost
        // empty.
        std::exponential_distribution<double> spread(1.0);
        const auto put = [&](const QString& relative, std::size_t mean) {
            const std::string text = guides.text(
                std::max<std::size_t>(40, std::size_t(double(mean) * spread(random))), random() % 1000 == 0);
            const QString path = tree + u'/' + relative;
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) ||
                f.write(text.data(), qint64(text.size())) != qint64(text.size()))
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            // Closed before stat, because QFile holds written data in a buffer and the block count
            // would miss what had not yet reached the file.
            f.close();
            struct stat st {};
            ::stat(QFile::encodeName(path).constData(), &st);
            textBytes += qint64(text.size());
            // st_blocks counts units of 512 bytes whatever the file system's own block size, so a
            // 720-byte text in one 4096-byte block counts as 8 units.
            textBlocks += qint64(st.st_blocks) * 512;
            ++texts;
        };
        // The names the catalogue writer gives row i: see bench_catalogue_writer.cpp.
        for (int i = 1; i <= kGames; ++i) {
            // Padded to seven digits, so game 1 is g0000001, eight characters as a DOS name
            // allows.
            const QString file = QStringLiteral("g%1").arg(i, 7, 10, QLatin1Char('0'));
            put(QStringLiteral("overview/") + file + QStringLiteral(".txt"), 720);
            if (i % 4)
                put(QStringLiteral("walkthru/") + file + QStringLiteral(".txt"), 1980);
            if (i % 5)
                put(QStringLiteral("cheat/") + file + QStringLiteral(".txt"), 585);
            if (i % 7 == 0) {
                QDir(tree).mkpath(QStringLiteral("utility/") + file.toUpper());
                put(QStringLiteral("utility/") + file.toUpper() + QStringLiteral("/velma.txt"), 360);
            }
        }
        // As the program finds them: C: holds the catalogue, D: is the CD.
        files::DriveMap map;
        map.set(u'C', files::HostPath(dir.filePath(QStringLiteral("c"))));
        map.set(u'D', files::HostPath(tree));
        files::setDriveMap(map);
        common::InstallDir = QStringLiteral("C:\\VELMARO\\");
        common::CdRoot = QStringLiteral("D:\\");
        qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toLocal8Bit());
        std::printf("synthetic CD: %lld texts, %.1f MB (%.1f MB on disk)\n", qlonglong(texts),
                    double(textBytes) / 1e6, double(textBlocks) / 1e6);
    }
};

Cd& cd()
{
    // Made at the first call and shared by all the benchmarks until the program ends. Each of them
    // calls cd() before its timed loop, to keep the long writing of the texts out of the
    // measurement.
    static Cd made;
    return made;
}

void BM_Grep(benchmark::State& state)
{
    // The shell is there for the redirection; the closing true hides grep's exit status, which is
    // not zero when nothing matches or a file cannot be read.
    const QString command =
        QStringLiteral("grep -r -l -i -F %1 %2 > /dev/null; true").arg(QLatin1String(kRareWord), cd().tree);
    for (auto _ : state)
        bench::runQuiet(QStringLiteral("sh"), {QStringLiteral("-c"), command});
}

// The whole first use: the window shown, the catalogue read, every text read and indexed.
void BM_Build(benchmark::State& state)
{
    Cd& c = cd();
    double longestStallMs = 0;
    qint64 indexBytes = 0;
    {
        // In the program the desktop's fonts and styles are loaded long before; so here too.
        FindAllWindow warm;
        warm.show();
        QApplication::processEvents();
    }
    for (auto _ : state) {
        // Without this the second pass would find the index of the first and measure opening it
        // rather than building it. It happens before the clock starts, as does the making of the
        // window.
        QDir(c.dir.filePath(QStringLiteral("cache"))).removeRecursively();
        FindAll window;
        QElapsedTimer clock;
        clock.start();
        // The window's thread: a tick every 5 ms, and the longest wait between two.
        QElapsedTimer sinceTick;
        sinceTick.start();
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            // The timer's own 5 ms are taken off: ticks 42 ms apart count as a wait of 37 ms. The
            // maximum is kept over all the passes.
            longestStallMs = std::max(longestStallMs, double(sinceTick.nsecsElapsed()) / 1e6 - 5);
            sinceTick.restart();
        });
        tick.start();
        window.show();
        // Both final states end the loop, so a build that fails is reported below instead of being
        // waited for without end.
        while (window.index()->state() != common::AllGamesIndex::State::Ready &&
               window.index()->state() != common::AllGamesIndex::State::Unavailable)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        tick.stop();
        if (window.index()->state() != common::AllGamesIndex::State::Ready ||
            window.index()->indexFile().isEmpty()) {
            state.SkipWithError("the index was not built into the cache");
            return;
        }
        indexBytes = QFileInfo(window.index()->indexFile()).size();
    }
    bench::figure("index size, as a share of the texts' sizes",
                  100.0 * double(indexBytes) / double(c.textBytes), "%", 50);
    bench::figure("index size, as a share of the disk the texts take (no budget)",
                  100.0 * double(indexBytes) / double(c.textBlocks), "%", 0);
    bench::figure("longest wait of the window's thread while the index builds", longestStallMs, "ms", 50);
    bench::figure("peak memory, building beside the 100,000 rows read", bench::peakResidentMb(), "MB", 150);
}

// From Find to the rows known, through the index kept by the build.
void query(benchmark::State& state, const std::string& word)
{
    // Called for its effects: the paths it sets must be in place before placeOfThisRun() is asked
    // on the next line.
    cd();
    common::AllGamesIndex index(common::AllGamesIndex::placeOfThisRun());
    index.start();
    // Waits for the checking to end as well, so that its work does not run beside the queries
    // being timed.
    while (index.state() != common::AllGamesIndex::State::Ready || index.isChecking())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QString why;
    const auto q = catalogue::TextQuery::parse(QString::fromStdString(word), &why);
    // The number of the search being waited for, or -1 for none; the handler ignores answers to
    // other searches.
    int awaited = -1;
    qint64 found = 0;
    QObject::connect(&index, &common::AllGamesIndex::answered, [&](const common::SearchAnswer& a) {
        if (a.search == awaited) {
            found = a.documents;
            awaited = -1;
        }
    });
    for (auto _ : state) {
        // The answer has to arrive through the event loop, after search() has returned its number.
        // One sent earlier would find -1 here, be ignored, and leave the loop below waiting.
        awaited = index.search(*q);
        while (awaited >= 0)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    state.counters["matches"] = double(found);
}
void BM_QueryRareWord(benchmark::State& s) { query(s, kRareWord); }
void BM_QueryCommonWord(benchmark::State& s) { query(s, cd().commonWord); }

// The benchmarks run in the order registered, so the build leaves its index for the queries after
// it. Real time is used because grep works in another process, whose CPU time is not counted here.
BENCHMARK(BM_Grep)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
// Manual time takes what the benchmark passes to SetIterationTime, leaving out the clearing of the
// cache and the warm-up window.
BENCHMARK(BM_Build)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_QueryRareWord)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryCommonWord)->UseRealTime()->Unit(benchmark::kMillisecond);

// The initialiser runs before main. The && chain calls the next compare only if the one before
// returned true. The last number is a ratio to the other benchmark: 3.0 lets the build take three
// times as long as grep, 0.05 allows a query a twentieth of it, and 0 sets no limit.
const bool compared =
    bench::compare({"index build, 100,000 games' texts", "BM_Build", "BM_Grep",
                    "grep -r -l -i -F of one word", 0, 3.0}) &&
    bench::compare({"query, a word in one text of a thousand", "BM_QueryRareWord", "BM_Grep",
                    "grep -r -l -i -F of that word", 20, 0.05}) &&
    bench::compare({"query, a word in one text of ten (no budget)", "BM_QueryCommonWord", "", "", 0, 0});

} // namespace
