#include "common/all_games_index.h"

#include "catalogue/catalogue.h"
#include "common/app_values.h"
#include "common/contracts.h"
#include "files/dos_path.h"
#include "files/file_access.h"
#include "files/text_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace common {

QString documentName(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Overview: return QStringLiteral("Overview");
    case DocumentKind::Walkthrough: return QStringLiteral("Walkthrough");
    case DocumentKind::Cheats: return QStringLiteral("Cheats");
    case DocumentKind::Utility: break;
    }
    return QStringLiteral("Utility");
}

// Every document of every game, as the buttons would open them, and the texts they read: games
// that name the same file share one text.
struct AllGamesIndex::Documents {
    struct Entry {
        qsizetype row;
        DocumentKind kind;
        qint64 text;
    };
    std::shared_ptr<const catalogue::ResultSet> rows;
    int title = -1;
    int columns[4] = {-1, -1, -1, -1}; // the column of each kind's file name
    QString cdRoot;
    std::vector<Entry> entries; // in catalogue order
    std::vector<qint64> firstEntry; // of each text: the entry its path is read from
    std::vector<qint64> byText; // entries ordered by text
    std::vector<qint64> textStart; // of each text in byText, and the end

    qint64 textCount() const { return qint64(firstEntry.size()); }

    QString field(qsizetype row, DocumentKind kind) const
    {
        const int column = columns[int(kind)];
        return column < 0 ? QString() : rows->value(row, column).value_or(QString());
    }
    // The path below the CD root without ".txt"; empty when the game has no such document.
    QString relative(qsizetype row, DocumentKind kind) const
    {
        const QString name = field(row, kind);
        switch (kind) {
        case DocumentKind::Overview: {
            const QString trimmed = rtrim(name);
            return trimmed.isEmpty() ? QString() : kOverviewDir + trimmed;
        }
        case DocumentKind::Walkthrough: return name.isEmpty() ? QString() : kWalkthruDir + name;
        case DocumentKind::Cheats: return name.isEmpty() ? QString() : kCheatDir + name;
        case DocumentKind::Utility: break;
        }
        return name.isEmpty() ? QString() : kUtilityDir + name + kUtilityDescription;
    }
    QString textPath(qint64 text) const
    {
        const Entry& e = entries[std::size_t(firstEntry[std::size_t(text)])];
        return cdRoot + relative(e.row, e.kind) + kTextExt;
    }
};

namespace {

constexpr DocumentKind kKinds[] = {DocumentKind::Overview, DocumentKind::Walkthrough, DocumentKind::Cheats,
                                   DocumentKind::Utility};
constexpr const char* kFieldNames[] = {"Overview", "Walkthru", "Cheats", "Utilities"};
// The part of a long line shown around its first match.
constexpr qsizetype kShownLine = 160;
constexpr qsizetype kBeforeMatch = 40;
// Lines are handed over in groups, so a thousand rows are a few dozen updates.
constexpr int kLinesAtOnce = 25;

std::shared_ptr<AllGamesIndex::Documents> readDocuments(const AllGamesIndex::Place& place)
{
    auto catalogue = catalogue::Catalogue::open(files::HostPath(place.catalogue));
    if (!catalogue)
        return nullptr;
    auto rows = catalogue->run(kTable);
    if (!rows)
        return nullptr;
    auto docs = std::make_shared<AllGamesIndex::Documents>();
    docs->rows = rows;
    docs->cdRoot = place.cdRoot;
    // The list shows the first column.
    docs->title = rows->columnCount() > 0 ? 0 : -1;
    for (int k = 0; k < 4; ++k)
        docs->columns[k] = rows->columnIndex(QString::fromLatin1(kFieldNames[k]));
    // The same path named twice is one text: hashes sorted, then the paths compared.
    struct Named {
        std::size_t hash;
        qint64 entry;
    };
    std::vector<Named> named;
    for (qsizetype r = 0; r < rows->rowCount(); ++r) {
        // A game without a title is in no list, so nothing could open its documents.
        if (docs->title < 0 || rows->isNull(r, docs->title))
            continue;
        for (DocumentKind kind : kKinds) {
            const QString relative = docs->relative(r, kind);
            if (relative.isEmpty())
                continue;
            named.push_back({qHash(relative, 0), qint64(docs->entries.size())});
            docs->entries.push_back({r, kind, -1});
        }
    }
    std::sort(named.begin(), named.end(), [](const Named& a, const Named& b) {
        return a.hash != b.hash ? a.hash < b.hash : a.entry < b.entry;
    });
    // Within one hash, each entry takes the text of the first entry of its path.
    std::vector<qint64> sameAs(docs->entries.size(), -1);
    for (std::size_t i = 0; i < named.size();) {
        std::size_t j = i;
        while (j < named.size() && named[j].hash == named[i].hash)
            ++j;
        if (j - i > 1) {
            std::vector<std::pair<QString, qint64>> paths;
            for (std::size_t a = i; a < j; ++a) {
                const auto& e = docs->entries[std::size_t(named[a].entry)];
                paths.emplace_back(docs->relative(e.row, e.kind), named[a].entry);
            }
            std::sort(paths.begin(), paths.end());
            for (std::size_t a = 1; a < paths.size(); ++a)
                if (paths[a].first == paths[a - 1].first)
                    sameAs[std::size_t(paths[a].second)] = sameAs[std::size_t(paths[a - 1].second)] >= 0
                                                               ? sameAs[std::size_t(paths[a - 1].second)]
                                                               : paths[a - 1].second;
        }
        i = j;
    }
    // Texts numbered in catalogue order, so neighbouring games are neighbouring texts.
    for (std::size_t e = 0; e < docs->entries.size(); ++e) {
        auto& entry = docs->entries[e];
        if (sameAs[e] >= 0) {
            entry.text = docs->entries[std::size_t(sameAs[e])].text;
        } else {
            entry.text = qint64(docs->firstEntry.size());
            docs->firstEntry.push_back(qint64(e));
        }
    }
    docs->textStart.assign(docs->firstEntry.size() + 1, 0);
    for (const auto& e : docs->entries)
        ++docs->textStart[std::size_t(e.text) + 1];
    for (std::size_t t = 1; t < docs->textStart.size(); ++t)
        docs->textStart[t] += docs->textStart[t - 1];
    docs->byText.resize(docs->entries.size());
    std::vector<qint64> fill(docs->textStart.begin(), docs->textStart.end() - 1);
    for (std::size_t e = 0; e < docs->entries.size(); ++e)
        docs->byText[std::size_t(fill[std::size_t(docs->entries[e].text)]++)] = qint64(e);
    return docs;
}

QByteArray stampOf(const QString& host)
{
    const QFileInfo info(host);
    return QByteArray::number(info.size()) + ' ' +
           QByteArray::number(info.lastModified().toMSecsSinceEpoch());
}

// Where the CD's root lies: its host path, or on an image drive the image file and the names
// within it; and for an image the image file itself.
struct CdPlace {
    QString name;
    QString image;
};

CdPlace cdPlaceOf(const QString& cdRoot)
{
    const std::optional<files::Location> at = files::locate(files::DosPath(cdRoot));
    if (!at)
        return {};
    if (const std::optional<files::HostPath> host = at->hostPath())
        return {host->path(), {}};
    const QString image = files::driveMap().root(at->drive()).path();
    return {at->names().isEmpty() ? image : image + u'/' + at->names().join(u'/'), image};
}

// What the index is an index of: the catalogue file as it is now and the CD's root, and for an
// image the image file as it is now (a changed text inside it changes the image).
QByteArray identityOf(const AllGamesIndex::Place& place, const CdPlace& cd)
{
    QByteArray id = "catalogue " + QFile::encodeName(place.catalogue) + '\n' + stampOf(place.catalogue) +
                    '\n' + "cd " + QFile::encodeName(cd.name) + '\n';
    if (!cd.image.isEmpty())
        id += "image " + stampOf(cd.image) + '\n';
    return id;
}

QString indexFileFor(const AllGamesIndex::Place& place, const CdPlace& cd)
{
    if (place.cacheDir.isEmpty())
        return {};
    const QByteArray key =
        QCryptographicHash::hash(QFile::encodeName(place.catalogue) + '\n' + QFile::encodeName(cd.name),
                                 QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    return place.cacheDir + QStringLiteral("/texts-") + QString::fromLatin1(key) + QStringLiteral(".db");
}

// The line shown for a result: its part around the first match, blanks at its start left out.
common::FoundLine shownLine(const QString& text, const catalogue::MatchingLine& line)
{
    qsizetype start = line.start;
    qsizetype end = line.start + line.length;
    while (start < end && text[start].isSpace())
        ++start;
    const qsizetype first = line.marks.empty() ? start : std::max(start, line.marks.front().start);
    const bool cutBefore = first - start > kShownLine - kBeforeMatch;
    if (cutBefore)
        start = first - kBeforeMatch;
    const bool cutAfter = end - start > kShownLine;
    if (cutAfter)
        end = start + kShownLine;
    common::FoundLine shown;
    const QString ellipsis(QChar(0x2026));
    if (cutBefore)
        shown.text = ellipsis;
    const qsizetype shift = shown.text.size() - start;
    shown.text += QStringView(text).sliced(start, end - start);
    shown.text.replace(u'\t', u' ');
    if (cutAfter)
        shown.text += ellipsis;
    for (const catalogue::TextSpan& m : line.marks) {
        const qsizetype a = std::max(m.start, start);
        const qsizetype b = std::min(m.start + m.length, end);
        if (a < b)
            shown.marks.push_back({a + shift, b - a});
    }
    return shown;
}

} // namespace

// A thread of its own running the jobs handed to it, in order. A job and what it reads pass
// under the queue's lock, so a job sees all that was written before it was posted. Ends when
// destroyed, once the job under way (if any) returns; jobs not begun are dropped.
class AllGamesIndex::JobThread {
public:
    JobThread() : m_thread([this] { run(); }) {}
    ~JobThread()
    {
        {
            std::lock_guard lock(m_lock);
            m_ending = true;
            m_jobs.clear();
        }
        m_wake.notify_all();
        m_thread.join();
    }
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    void post(std::function<void()> job)
    {
        {
            std::lock_guard lock(m_lock);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

private:
    void run()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_lock);
                m_wake.wait(lock, [this] { return m_ending || !m_jobs.empty(); });
                if (m_ending)
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_ending = false;
    std::thread m_thread; // last: it starts once the rest exists
};

// Runs the searches on the search thread against the index it holds.
class AllGamesIndex::Searcher {
public:
    Searcher(AllGamesIndex* owner, std::atomic<int>& latest) : m_owner(owner), m_latest(latest) {}

    // On the search thread.
    void setIndex(std::shared_ptr<catalogue::TextIndex> index, std::shared_ptr<const Documents> documents)
    {
        {
            std::lock_guard lock(m_lock);
            m_index = std::move(index);
        }
        m_documents = std::move(documents);
        // A new index answers the last search again: a rebuilt one may answer otherwise.
        if (m_last) {
            const auto last = *m_last;
            search(last.first, last.second);
        }
    }

    void search(int id, const catalogue::TextQuery& query)
    {
        m_last.emplace(id, query);
        if (id != m_latest.load())
            return;
        std::shared_ptr<catalogue::TextIndex> index;
        {
            std::lock_guard lock(m_lock);
            index = m_index;
        }
        if (!index)
            return;
        const auto found = index->search(query, kMostRows);
        using Outcome = catalogue::TextIndex::Answer::Outcome;
        if (found.outcome == Outcome::Interrupted) {
            // Stopped for a newer search; unless the stop meant an older one.
            if (id == m_latest.load())
                search(id, query);
            return;
        }
        if (found.outcome == Outcome::Damaged) {
            {
                std::lock_guard lock(m_lock);
                m_index.reset();
            }
            m_owner->toWindow([owner = m_owner] { owner->damaged(); });
            return;
        }
        if (found.outcome == Outcome::Failed) {
            SearchAnswer answer;
            answer.search = id;
            answer.failure = QStringLiteral("The index cannot answer that query.");
            m_owner->toWindow([owner = m_owner, answer] { emit owner->answered(answer); });
            return;
        }
        const Documents& docs = *m_documents;
        SearchAnswer answer;
        answer.search = id;
        std::vector<char> seen(std::size_t(docs.rows->rowCount()), 0);
        for (qint64 text : found.documents) {
            for (qint64 i = docs.textStart[std::size_t(text)]; i < docs.textStart[std::size_t(text) + 1];
                 ++i) {
                const auto& e = docs.entries[std::size_t(docs.byText[std::size_t(i)])];
                ++answer.documents;
                if (!seen[std::size_t(e.row)]) {
                    seen[std::size_t(e.row)] = 1;
                    ++answer.games;
                }
            }
        }
        for (const auto& hit : found.best) {
            for (qint64 i = docs.textStart[std::size_t(hit.document)];
                 i < docs.textStart[std::size_t(hit.document) + 1] && answer.best.size() < kMostRows; ++i) {
                const auto& e = docs.entries[std::size_t(docs.byText[std::size_t(i)])];
                answer.best.push_back({e.row, e.kind, e.text});
            }
        }
        const std::vector<FoundDocument> rows = answer.best;
        m_owner->toWindow([owner = m_owner, answer = std::move(answer)] { emit owner->answered(answer); });
        findLines(id, query, rows);
    }

    void interrupt()
    {
        std::shared_ptr<catalogue::TextIndex> index;
        {
            std::lock_guard lock(m_lock);
            index = m_index;
        }
        if (index)
            index->interrupt();
    }

private:
    void findLines(int id, const catalogue::TextQuery& query, const std::vector<FoundDocument>& rows)
    {
        QList<FoundLine> lines;
        int first = 0;
        const auto send = [&] {
            if (lines.isEmpty())
                return;
            m_owner->toWindow(
                [owner = m_owner, id, first, lines] { emit owner->linesFound(id, first, lines); });
            first += int(lines.size());
            lines.clear();
        };
        for (const FoundDocument& row : rows) {
            if (id != m_latest.load())
                return;
            const auto file = files::readAssembledText(files::DosPath(m_documents->textPath(row.text)));
            const auto line = file.status == files::TextRead::Ok
                                  ? catalogue::firstMatchingLine(file.text, query)
                                  : std::nullopt;
            lines.append(line ? shownLine(file.text, *line) : FoundLine{});
            if (lines.size() == kLinesAtOnce)
                send();
        }
        send();
    }

    AllGamesIndex* m_owner;
    std::atomic<int>& m_latest;
    std::mutex m_lock; // m_index, which interrupt() reads from other threads
    std::shared_ptr<catalogue::TextIndex> m_index;
    std::shared_ptr<const Documents> m_documents;
    std::optional<std::pair<int, catalogue::TextQuery>> m_last;
};

AllGamesIndex::Place AllGamesIndex::placeOfThisRun()
{
    return {files::hostPath(files::DosPath(InstallDir + kDatabaseFile)).value_or(files::HostPath()).path(),
            CdRoot, cacheDirectory()};
}

QString AllGamesIndex::cacheDirectory()
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    return QDir::cleanPath(cache) + QStringLiteral("/tarvolin");
}

AllGamesIndex::AllGamesIndex(const Place& place, QObject* parent)
    : QObject(parent),
      m_place(place),
      m_searcher(std::make_unique<Searcher>(this, m_latest)),
      m_buildThread(std::make_unique<JobThread>()),
      m_searchThread(std::make_unique<JobThread>()),
      m_progressTimer(new QTimer(this)),
      m_progress(std::make_shared<catalogue::TextIndex::Progress>())
{
    m_progressTimer->setInterval(100);
    connect(m_progressTimer, &QTimer::timeout, this, [this] {
        if (m_documents)
            emit progress(m_progress->done.load(), m_documents->textCount());
    });
}

AllGamesIndex::~AllGamesIndex()
{
    m_progress->stop = true;
    m_latest = -1;
    m_searcher->interrupt();
    // Each thread ends once the job under way returns; the searcher goes after its thread.
    m_searchThread.reset();
    m_buildThread.reset();
    m_searcher.reset();
}

void AllGamesIndex::toWindow(std::function<void()> call)
{
    {
        std::lock_guard lock(m_inboxLock);
        m_inbox.push_back(std::move(call));
    }
    // Only a wake-up goes through Qt's queue; the call itself passes under the lock.
    QMetaObject::invokeMethod(this, "takeInbox", Qt::QueuedConnection);
}

void AllGamesIndex::takeInbox()
{
    std::deque<std::function<void()>> calls;
    {
        std::lock_guard lock(m_inboxLock);
        calls.swap(m_inbox);
    }
    for (auto& call : calls)
        call();
}

void AllGamesIndex::setState(State s)
{
    m_state = s;
    if (s == State::Building) {
        emit progress(m_progress->done.load(), m_documents ? m_documents->textCount() : 0);
        m_progressTimer->start();
    } else {
        m_progressTimer->stop();
    }
}

void AllGamesIndex::start()
{
    if (m_state != State::NotStarted)
        return;
    setState(State::Reading);
    m_buildThread->post([this] { readAndOpen(); });
}

// On the build thread.
void AllGamesIndex::readAndOpen()
{
    const Place place = m_place;
    const auto progress = m_progress;
    std::shared_ptr<const Documents> docs = readDocuments(place);
    if (!docs) {
        toWindow([this] {
            setState(State::Unavailable);
            emit unavailable(
                QStringLiteral("The catalogue cannot be read, so there are no texts to search."));
        });
        return;
    }
    const CdPlace cd = cdPlaceOf(place.cdRoot);
    const QByteArray identity = identityOf(place, cd);
    const QString file = indexFileFor(place, cd);
    catalogue::TextIndex::Found found = catalogue::TextIndex::Found::Missing;
    std::shared_ptr<catalogue::TextIndex> kept;
    if (!file.isEmpty())
        kept = catalogue::TextIndex::open(file, identity, &found);
    toWindow([this, docs, file] {
        m_documents = docs;
        m_indexFile = file;
    });
    if (kept) {
        // The kept index answers at once; the texts are checked meanwhile.
        const quint64 built = kept->fingerprint();
        const qint64 count = docs->textCount();
        m_checking = true;
        toWindow([this, kept] { installIndex(kept); });
        const quint64 now = catalogue::TextIndex::fingerprint(
            count, [&docs](qint64 t) { return docs->textPath(t); }, *progress);
        m_checking = false;
        if (progress->stop || (now == built && kept->documentCount() == count))
            return;
        toWindow([this] { rebuild(true); });
        return;
    }
    toWindow([this] { rebuild(false); });
}

void AllGamesIndex::rebuild(bool keepServing)
{
    if (m_state == State::Building || !m_documents)
        return;
    if (!keepServing)
        m_indexFile.clear();
    m_progress->done = 0;
    setState(State::Building);
    const auto docs = m_documents;
    const auto progress = m_progress;
    const Place place = m_place;
    m_buildThread->post([this, docs, progress, place] {
        const CdPlace cd = cdPlaceOf(place.cdRoot);
        const QByteArray identity = identityOf(place, cd);
        QString file = indexFileFor(place, cd);
        const auto pathOf = [&docs](qint64 t) { return docs->textPath(t); };
        std::shared_ptr<catalogue::TextIndex> index;
        if (!file.isEmpty() && QDir().mkpath(place.cacheDir))
            index = catalogue::TextIndex::build(docs->textCount(), pathOf, file, identity, *progress);
        if (!index && !progress->stop) {
            // The cache cannot be written: an index for this run only.
            file.clear();
            progress->done = 0;
            index = catalogue::TextIndex::build(docs->textCount(), pathOf, QString(), identity, *progress);
        }
        if (progress->stop)
            return;
        toWindow([this, index, file] {
            if (!index) {
                setState(State::Unavailable);
                emit unavailable(QStringLiteral("The texts cannot be indexed."));
                return;
            }
            m_indexFile = file;
            installIndex(index);
        });
    });
}

void AllGamesIndex::damaged()
{
    // Built again, twice at most: an index that a new build cannot mend is given up.
    if (++m_damagedBuilds > 2) {
        setState(State::Unavailable);
        emit unavailable(QStringLiteral("The texts cannot be searched: their index cannot be read."));
        return;
    }
    rebuild(false);
}

void AllGamesIndex::installIndex(const std::shared_ptr<catalogue::TextIndex>& index)
{
    const auto docs = m_documents;
    m_searchThread->post([searcher = m_searcher.get(), index, docs] { searcher->setIndex(index, docs); });
    setState(State::Ready);
    emit ready();
}

int AllGamesIndex::search(const catalogue::TextQuery& query)
{
    const int id = ++m_next;
    m_latest = id;
    m_searcher->interrupt();
    start();
    m_searchThread->post([searcher = m_searcher.get(), id, query] { searcher->search(id, query); });
    return id;
}

qint64 AllGamesIndex::textCount() const { return m_documents ? m_documents->textCount() : 0; }

QString AllGamesIndex::title(qsizetype row) const
{
    if (!m_documents || m_documents->title < 0 || row < 0 || row >= m_documents->rows->rowCount())
        return {};
    return m_documents->rows->value(row, m_documents->title).value_or(QString());
}

} // namespace common
