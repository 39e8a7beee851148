/*
 * Builds, opens and searches a full-text index of numbered documents, held in one or more FTS5
 * tables called shards. build gives each thread a database and a ShardWriter of its own and hands
 * out document numbers in runs; the tables then stay in memory, or are copied into one file that
 * is renamed into place and read back through open. open relies on readMeta to check format,
 * identity, size and tables before an index is returned. build and fingerprint add up the same
 * stamps, so unchanged documents give equal sums. search asks the shards one after another and
 * combines their hits.
 */
#include "catalogue/text_index.h"

#include "files/dos_path.h"
#include "files/file_access.h"
#include "files/text_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

namespace catalogue {

namespace {

// FTS5 allocates for every word it reads, and SQLite's count of memory in use takes one lock
// for the whole process on every allocation: the build's threads would wait on each other.
// Nothing in the program reads that count. It can only be turned off before SQLite starts.
const bool kMemoryCountOff = [] {
    // This runs during static initialisation. If SQLite had already started, the call would return
    // an error and change nothing; the result is ignored because no answer depends on it.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
}();

// readMeta accepts a file only if it stores exactly this text, so a change to the table layout or
// to the way stamps are computed needs a new value here.
constexpr const char* kFormat = "tarvolin texts 1";
// This is also the highest shard count readMeta accepts, so lowering it makes files built with
// more shards count as damaged.
constexpr int kMostThreads = 8;
// Below this many documents a thread of their own is not worth it.
constexpr qint64 kDocumentsPerThread = 2000;
// Threads take documents in runs of consecutive numbers, which keeps the index's steps small.
constexpr qint64 kRun = 256;

// The names t0, t1 and so on go into SQL text unquoted, so they have to stay plain identifiers.
QByteArray tableName(int shard) { return "t" + QByteArray::number(shard); }

QByteArray createTable(const QByteArray& schema, const QByteArray& table)
{
    // With content='' the table keeps the index but not the texts, so queries can return row
    // numbers and ranks but no body. detail=full keeps word positions.
    return "CREATE VIRTUAL TABLE " + schema + "." + table +
           " USING fts5(body, content='', detail=full, tokenize='" + kWordRules + "')";
}

bool exec(sqlite3* db, const QByteArray& sql)
{
    return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Owns one prepared statement. It must be gone before its connection is closed, because
// sqlite3_close refuses while a statement is still open.
class Statement {
public:
    Statement(sqlite3* db, const QByteArray& sql)
    {
        m_rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_st, nullptr);
        m_prepared = m_rc == SQLITE_OK;
    }
    // After a failed prepare m_st is null, which sqlite3_finalize accepts.
    ~Statement() { sqlite3_finalize(m_st); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return m_prepared; }
    int rc() const { return m_rc; } // of the last call
    sqlite3_stmt* get() const { return m_st; }
    // SQLITE_ROW or SQLITE_DONE, or the error.
    int step()
    {
        m_rc = sqlite3_step(m_st);
        return m_rc;
    }

private:
    sqlite3_stmt* m_st = nullptr;
    int m_rc = SQLITE_OK;
    bool m_prepared = false;
};

// FNV-1a, then a final scramble so that sums of stamps do not cancel out.
quint64 mix(quint64 h, const void* data, std::size_t n)
{
    // h is both the start value and the running state, so several fields are hashed as one by
    // passing each result on to the next call.
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}
quint64 scramble(quint64 z)
{
    // Each of these steps can be reversed, so two different hashes stay different.
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// One document as it is now; where it was found comes back in *at. Inside an image a document
// has no time of its own: the index's identity holds the image's.
quint64 stampOf(qint64 document, const QString& path, std::optional<files::Location>* at)
{
    // The number is part of the stamp, so two documents that swap paths change the sum although
    // addition ignores order.
    quint64 h = mix(0xcbf29ce484222325ull, &document, sizeof document);
    h = mix(h, path.constData(), std::size_t(path.size()) * sizeof(QChar));
    *at = files::locate(files::DosPath(path));
    const std::optional<files::HostPath> host = *at ? (*at)->hostPath() : std::nullopt;
    if (!*at) {
        // The words "none", "image" and "missing" keep these states apart, so a document that
        // turns up or vanishes later gets another stamp.
        h = mix(h, "none", 4);
    } else if (!host) {
        h = mix(h, "image", 5);
    } else {
        const QFileInfo info(host->path());
        if (info.isFile() && (*at)->kind() == files::EntryKind::File) {
            // Size and time of change stand for the contents, which are not read here; this keeps
            // a fingerprint much cheaper than a build.
            const qint64 size = info.size();
            const qint64 changed = info.lastModified().toMSecsSinceEpoch();
            h = mix(h, &size, sizeof size);
            h = mix(h, &changed, sizeof changed);
        } else {
            h = mix(h, "missing", 7);
        }
    }
    return scramble(h);
}

int threadsFor(qint64 count)
{
    // One core is left to the window's thread.
    const int cores = int(std::max(2u, std::thread::hardware_concurrency())) - 1;
    // With 8 cores, 9000 documents give 9000 / 2000 = 4 threads, 500 give 0, raised to 1, and
    // 40000 give 20, cut to 7. An unknown core count of 0 leads to one thread.
    return int(std::clamp<qint64>(count / kDocumentsPerThread, 1, std::min(kMostThreads, cores)));
}

// Runs work(thread, first, end) over [0, count) in runs, on `threads` threads.
template<typename Work> void inRuns(qint64 count, int threads, const Work& work)
{
    // The shared counter gives each run to exactly one thread: 600 documents become 0 to 256, 256
    // to 512 and 512 to 600, and a thread that draws 768 stops.
    std::atomic<qint64> next{0};
    std::vector<std::thread> running;
    running.reserve(std::size_t(threads));
    for (int t = 0; t < threads; ++t) {
        running.emplace_back([&, t] {
            for (;;) {
                const qint64 first = next.fetch_add(kRun);
                // A false from work ends only the thread that got it, so work has to watch a
                // shared flag if the others are to stop too.
                if (first >= count || !work(t, first, std::min(count, first + kRun)))
                    break;
            }
        });
    }
    // The threads hold references to next and work, so they must all have ended before this
    // function returns.
    for (std::thread& t : running)
        t.join();
}

bool isDamage(int rc)
{
    // The low byte of an extended result code is its primary code: 267, a corrupt virtual table,
    // gives 11, SQLITE_CORRUPT. An interrupted query says nothing about the file.
    const int primary = rc & 0xff;
    return primary != SQLITE_OK && primary != SQLITE_ROW && primary != SQLITE_DONE &&
           primary != SQLITE_INTERRUPT;
}

void removeFile(const QString& path)
{
    // With an error code passed in, remove does not throw, and a file that is already gone is no
    // error.
    std::error_code ec;
    std::filesystem::remove(QFile::encodeName(path).toStdString(), ec);
}

// What a build cut short (the program ended, the machine stopped) left beside the index; a day
// old, so that no build of another copy of the program still under way loses its parts.
void removeLeftOvers(const QString& file)
{
    const QFileInfo index(file);
    const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1);
    // The pattern covers the joined file and the per-thread parts alike, since the latter only add
    // "-0", "-1" and so on to the same name.
    const auto left =
        QDir(index.path()).entryInfoList({index.fileName() + QStringLiteral(".part-*")}, QDir::Files);
    for (const QFileInfo& part : left)
        if (part.lastModified() < dayAgo)
            removeFile(part.filePath());
}

// The build's pragmas: nothing written twice, nothing synced, no temporary files anywhere.
// Pages of 16 KB hold the index in less room than the usual 4 KB: fewer page ends and record
// heads. Set before the first table is made; the copy into one file keeps it.
constexpr const char* kBuildPragmas =
    "PRAGMA page_size=16384; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; "
    "PRAGMA temp_store=MEMORY; PRAGMA secure_delete=OFF;";
// FTS5's own pages, each one SQLite record that fits a page whole.
constexpr int kLeafBytes = 16384 - 64;

// One thread's table: every word of its documents kept in memory and written in segments,
// merged into one at the end (smaller, and faster to search, than merging on the way).
class ShardWriter {
public:
    ShardWriter(sqlite3* db, const QByteArray& table) : m_db(db), m_table(table)
    {
        m_ok = exec(db, kBuildPragmas) && exec(db, createTable("main", table)) &&
               exec(db, "INSERT INTO " + table + "(" + table + ", rank) VALUES('automerge', 0)") &&
               exec(db, "INSERT INTO " + table + "(" + table + ", rank) VALUES('crisismerge', 2000)") &&
               exec(db, "INSERT INTO " + table + "(" + table + ", rank) VALUES('pgsz', " +
                            QByteArray::number(kLeafBytes) + ")") &&
               exec(db, "BEGIN");
        if (m_ok)
            m_insert =
                std::make_unique<Statement>(db, "INSERT INTO " + table + "(rowid, body) VALUES(?1, ?2)");
        // m_insert is null when the setup failed, and the order of this test keeps it from being
        // used. add relies on the caller having checked ok().
        m_ok = m_ok && m_insert->ok();
    }
    bool ok() const { return m_ok; }
    bool add(qint64 document, const QByteArray& utf8)
    {
        sqlite3_bind_int64(m_insert->get(), 1, document);
        // SQLITE_STATIC makes SQLite use the caller's bytes without a copy. They outlive the step,
        // and the next add binds new ones before stepping again.
        sqlite3_bind_text(m_insert->get(), 2, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
        m_ok = m_insert->step() == SQLITE_DONE;
        // Without the reset, the next call could not bind new values to the statement.
        sqlite3_reset(m_insert->get());
        return m_ok;
    }
    bool finish(const std::atomic<bool>& stop)
    {
        // Finalised here so that no statement is left on the connection when it is closed.
        m_insert.reset();
        // The merge runs after the commit, on the finished table. stop is looked at only once,
        // before both; when it is set the transaction stays open, and build throws the database
        // away.
        m_ok = m_ok && !stop && exec(m_db, "COMMIT") &&
               exec(m_db, "INSERT INTO " + m_table + "(" + m_table + ") VALUES('optimize')");
        return m_ok;
    }

private:
    sqlite3* m_db;
    QByteArray m_table;
    std::unique_ptr<Statement> m_insert;
    bool m_ok = false;
};

} // namespace

TextIndex::~TextIndex()
{
    sqlite3* last = nullptr;
    // The shards of an index file share one handle, while in memory each has its own. Equal
    // handles stand next to each other, so comparing with the previous one closes each exactly
    // once.
    for (const Shard& s : m_shards) {
        if (s.db != last)
            sqlite3_close(s.db);
        last = s.db;
    }
}

// The sum wraps and does not depend on order, so the number of threads and their timing leave it
// unchanged. After a stop it covers only part of the documents, so the caller must check
// progress.stop before using it.
quint64 TextIndex::fingerprint(qint64 count, const PathOf& pathOf, Progress& progress)
{
    std::atomic<quint64> sum{0};
    inRuns(count, threadsFor(count), [&](int, qint64 first, qint64 end) {
        quint64 part = 0;
        std::optional<files::Location> at;
        for (qint64 d = first; d < end; ++d) {
            if (progress.stop.load(std::memory_order_relaxed))
                return false;
            part += stampOf(d, pathOf(d), &at);
        }
        sum.fetch_add(part);
        return true;
    });
    return sum.load();
}

// Returns null when the build fails or is stopped. An empty file name keeps the index in memory,
// and identity is then not used. pathOf is called from several threads at once and must allow
// that.
std::unique_ptr<TextIndex> TextIndex::build(qint64 count, const PathOf& pathOf, const QString& file,
                                            const QByteArray& identity, Progress& progress)
{
    const int threads = threadsFor(count);
    const bool onDisk = !file.isEmpty();
    if (onDisk)
        removeLeftOvers(file);
    // The random part keeps two builds of the same index from writing to each other's files.
    const QString temporary =
        onDisk ? file + QStringLiteral(".part-%1")
                            .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))
               : QString();
    const auto shards = std::size_t(threads);
    std::vector<QString> parts(shards);
    std::vector<sqlite3*> dbs(shards, nullptr);
    std::vector<std::unique_ptr<ShardWriter>> writers(shards);
    const auto giveUp = [&] {
        // The writers go first because their statements would keep the databases from closing.
        // Handles that were never opened are null, which sqlite3_close ignores.
        writers.clear();
        for (sqlite3* db : dbs)
            sqlite3_close(db);
        for (const QString& p : parts)
            if (!p.isEmpty())
                removeFile(p);
        if (onDisk)
            removeFile(temporary);
        return nullptr;
    };
    for (int t = 0; t < threads; ++t) {
        const std::size_t k = std::size_t(t);
        if (onDisk)
            parts[k] = temporary + u'-' + QString::number(t);
        const QByteArray name = onDisk ? QFile::encodeName(parts[k]) : QByteArray(":memory:");
        // SQLite usually sets the handle even when opening fails, so giveUp has to close this one
        // as well.
        if (sqlite3_open_v2(name.constData(), &dbs[k], SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK)
            return giveUp();
    }

    std::atomic<quint64> stamps{0};
    std::atomic<bool> failed{false};
    for (int t = 0; t < threads; ++t) {
        writers[std::size_t(t)] = std::make_unique<ShardWriter>(dbs[std::size_t(t)], tableName(t));
        if (!writers[std::size_t(t)]->ok())
            return giveUp();
    }
    // Thread t touches only writer t and its database, so the inserts need no lock.
    inRuns(count, threads, [&](int t, qint64 first, qint64 end) {
        ShardWriter& writer = *writers[std::size_t(t)];
        quint64 part = 0;
        std::optional<files::Location> at;
        for (qint64 d = first; d < end; ++d) {
            if (progress.stop.load(std::memory_order_relaxed) || failed.load(std::memory_order_relaxed))
                return false;
            // The stamp first: a text changed while it is read shows as changed next time.
            part += stampOf(d, pathOf(d), &at);
            if (at) {
                // A document that cannot be found or read gets no row but still counts as done and
                // keeps its stamp.
                if (const auto bytes = at->read(files::kMaxTextFileBytes)) {
                    // The document number becomes the row number, so a search hit needs no further
                    // lookup.
                    if (!writer.add(d, files::assembleWindows1252(*bytes).toUtf8())) {
                        failed = true;
                        return false;
                    }
                }
            }
            progress.done.fetch_add(1, std::memory_order_relaxed);
        }
        stamps.fetch_add(part);
        return true;
    });
    // A stop discards the whole build even if it came after the last document, so no partial index
    // is ever returned.
    if (failed || progress.stop)
        return giveUp();
    {
        // Each thread's segments merged into one, on the threads again.
        std::vector<std::thread> finishing;
        finishing.reserve(writers.size());
        // Each thread keeps a reference to its element of writers, so the vector must not change
        // before the joins below.
        for (auto& w : writers)
            finishing.emplace_back([&failed, &w, &progress] {
                if (!w->finish(progress.stop))
                    failed = true;
            });
        for (std::thread& t : finishing)
            t.join();
    }
    writers.clear();
    if (failed || progress.stop)
        return giveUp();

    std::unique_ptr<TextIndex> index(new TextIndex);
    index->m_documents = count;
    index->m_fingerprint = stamps.load();
    if (!onDisk) {
        // The handles pass to the index here, and its destructor closes them.
        for (int t = 0; t < threads; ++t)
            index->m_shards.push_back({dbs[std::size_t(t)], tableName(t)});
        return index;
    }

    // The tables copied into one file, which holds only what they hold (no free pages left by
    // the merges), then named.
    for (sqlite3*& db : dbs) {
        sqlite3_close(db);
        // Set to null so that no later path can close the handle a second time.
        db = nullptr;
    }
    sqlite3* out = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(temporary).constData(), &out,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
              exec(out, kBuildPragmas) && exec(out, "CREATE TABLE meta(key TEXT PRIMARY KEY, value)");
    for (int t = 0; ok && t < threads; ++t) {
        const QByteArray table = tableName(t);
        {
            // The file name is bound as a parameter, so quotes in a path need no escaping. The
            // inner block ends the statement before the DETACH.
            Statement attach(out, "ATTACH ?1 AS part");
            const QByteArray partName = QFile::encodeName(parts[std::size_t(t)]);
            ok = attach.ok();
            if (ok) {
                sqlite3_bind_text(attach.get(), 1, partName.constData(), int(partName.size()), SQLITE_STATIC);
                ok = attach.step() == SQLITE_DONE;
            }
        }
        ok = ok && exec(out, createTable("main", table));
        // These are the tables in which FTS5 keeps its data, so copying them moves the finished
        // index without reading a text again. A new FTS5 table already has rows in some of them,
        // hence the DELETE. With content='' there is no content table to copy.
        for (const char* shadow : {"_data", "_idx", "_docsize", "_config"}) {
            const QByteArray s = table + shadow;
            ok = ok && exec(out, "DELETE FROM main." + s) &&
                 exec(out, "INSERT INTO main." + s + " SELECT * FROM part." + s);
        }
        // DETACH stands first so that it also runs after a failed copy; ok still keeps the earlier
        // failure.
        ok = exec(out, "DETACH part") && ok;
    }
    if (ok) {
        Statement meta(out, "INSERT INTO meta(key, value) VALUES(?1, ?2)");
        // Writes one row of meta. After the first failure the remaining calls do nothing, and ok
        // carries the failure on.
        const auto put = [&](const char* key, const auto& bind) {
            if (!ok)
                return;
            sqlite3_reset(meta.get());
            sqlite3_bind_text(meta.get(), 1, key, -1, SQLITE_STATIC);
            bind(meta.get());
            ok = meta.step() == SQLITE_DONE;
        };
        put("format", [](sqlite3_stmt* s) { sqlite3_bind_text(s, 2, kFormat, -1, SQLITE_STATIC); });
        put("identity", [&](sqlite3_stmt* s) {
            sqlite3_bind_blob(s, 2, identity.constData(), int(identity.size()), SQLITE_STATIC);
        });
        put("shards", [&](sqlite3_stmt* s) { sqlite3_bind_int(s, 2, threads); });
        put("documents", [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 2, count); });
        // SQLite integers are signed, so the upper half of the range is stored as negative
        // numbers; readMeta casts back to the same 64 bits.
        put("fingerprint", [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 2, qint64(index->m_fingerprint)); });
    }
    // The close comes first so that it happens even when ok is already false.
    ok = sqlite3_close(out) == SQLITE_OK && ok;
    for (const QString& p : parts)
        removeFile(p);
    parts.clear();
    std::error_code ec;
    // Both names lie in the same directory. An index already under the final name stays whole
    // until this rename replaces it.
    if (ok)
        std::filesystem::rename(QFile::encodeName(temporary).toStdString(),
                                QFile::encodeName(file).toStdString(), ec);
    if (!ok || ec) {
        removeFile(temporary);
        return nullptr;
    }
    Found found = Found::Missing;
    // The new file goes through the same checks as any other, so a copy that cannot be read back
    // yields null here.
    return open(file, identity, &found);
}

// Sets *found on every path, so found must not be null. An index is returned only together with
// Found::Ready.
std::unique_ptr<TextIndex> TextIndex::open(const QString& file, const QByteArray& identity, Found* found)
{
    const QFileInfo info(file);
    if (!info.exists()) {
        *found = Found::Missing;
        return nullptr;
    }
    // A pipe or a directory under our name is no index, and is never opened.
    if (!info.isFile()) {
        *found = Found::Foreign;
        return nullptr;
    }
    std::unique_ptr<TextIndex> index(new TextIndex);
    index->m_file = file;
    sqlite3* db = nullptr;
    // Opening hardly looks at the contents; a file that is no database shows itself at the first
    // query, in readMeta.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        *found = Found::Damaged;
        return nullptr;
    }
    // A shard without a table name hands the handle to the index at once, so the destructor closes
    // it if readMeta refuses.
    index->m_shards.push_back({db, QByteArray()});
    if (!readMeta(*index, identity, found))
        return nullptr;
    *found = Found::Ready;
    return index;
}

bool TextIndex::readMeta(TextIndex& index, const QByteArray& identity, Found* found)
{
    sqlite3* db = index.m_shards.front().db;
    exec(db, "PRAGMA temp_store=MEMORY");
    std::map<QByteArray, QByteArray> meta;
    {
        Statement st(db, "SELECT key, value FROM meta");
        if (!st.ok()) {
            // Readable, but not ours; or not a database at all.
            *found = (st.rc() & 0xff) == SQLITE_ERROR ? Found::Foreign : Found::Damaged;
            return false;
        }
        while (st.step() == SQLITE_ROW) {
            // Numbers come back as decimal text, so a stored 3 is read as "3". The length is asked
            // for afterwards because this call may convert the value.
            const auto* v = static_cast<const char*>(sqlite3_column_blob(st.get(), 1));
            meta[reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0))] =
                QByteArray(v, sqlite3_column_bytes(st.get(), 1));
        }
        // The loop also ends on an error, and the rows read until then must not pass for the whole
        // table.
        if (st.rc() != SQLITE_DONE) {
            *found = Found::Damaged;
            return false;
        }
    }
    // A missing key reads as an empty value here, so a meta table without a format counts as
    // foreign.
    if (meta["format"] != kFormat || meta["identity"] != identity) {
        *found = Found::Foreign;
        return false;
    }
    bool ok = false;
    const int shards = meta["shards"].toInt(&ok);
    if (!ok || shards < 1 || shards > kMostThreads) {
        *found = Found::Damaged;
        return false;
    }
    index.m_documents = meta["documents"].toLongLong();
    index.m_fingerprint = quint64(meta["fingerprint"].toLongLong());
    // A file cut short still answers from its first pages.
    {
        Statement pages(db, "SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()");
        // An index of 100 pages of 16384 bytes must be exactly 1638400 bytes long.
        if (!pages.ok() || pages.step() != SQLITE_ROW ||
            sqlite3_column_int64(pages.get(), 0) != QFileInfo(index.m_file).size()) {
            *found = Found::Damaged;
            return false;
        }
    }
    // The nameless shard gives way to one entry per table, all with the same handle. The
    // destructor and interrupt count on these standing together.
    index.m_shards.clear();
    for (int t = 0; t < shards; ++t)
        index.m_shards.push_back({db, tableName(t)});
    for (const Shard& s : index.m_shards) {
        // A trial query makes SQLite load each table's structures now. Whether the word occurs
        // does not matter: a row and no row both pass.
        Statement st(db, "SELECT rowid FROM " + s.table + " WHERE " + s.table + " MATCH 'x' LIMIT 1");
        if (!st.ok() || isDamage(st.step())) {
            *found = Found::Damaged;
            return false;
        }
    }
    return true;
}

// documents receives every match, shard by shard and in no order to rely on; best receives at most
// the requested number of hits, best first.
TextIndex::Answer TextIndex::search(const TextQuery& query, std::size_t best)
{
    Answer answer;
    const QByteArray expression = query.expression();
    const auto failed = [&](int rc) {
        switch (rc & 0xff) {
        case SQLITE_INTERRUPT: answer.outcome = Answer::Outcome::Interrupted; break;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
        case SQLITE_FORMAT:
        case SQLITE_SCHEMA: answer.outcome = Answer::Outcome::Damaged; break;
        default: answer.outcome = Answer::Outcome::Failed;
        }
        // Hits from shards already searched are dropped, so an answer that failed or was
        // interrupted holds no partial list.
        answer.documents.clear();
        answer.best.clear();
        return answer;
    };
    for (const Shard& s : m_shards) {
        // Marks where this shard's hits begin in the shared list.
        const qsizetype before = qsizetype(answer.best.size());
        {
            Statement ranked(s.db, "SELECT rowid, rank FROM " + s.table + " WHERE " + s.table +
                                       " MATCH ?1 ORDER BY rank LIMIT ?2");
            if (!ranked.ok())
                return failed(ranked.rc());
            sqlite3_bind_text(ranked.get(), 1, expression.constData(), int(expression.size()), SQLITE_STATIC);
            sqlite3_bind_int64(ranked.get(), 2, qint64(best));
            while (ranked.step() == SQLITE_ROW)
                answer.best.push_back(
                    {sqlite3_column_int64(ranked.get(), 0), sqlite3_column_double(ranked.get(), 1)});
            if (ranked.rc() != SQLITE_DONE)
                return failed(ranked.rc());
        }
        // With best at 50, a shard that returned 30 hits has no others, and the second query is
        // saved. One that returned 50 may have more, so all its matches are fetched below. A best
        // of 0 always takes the second query.
        if (answer.best.size() - std::size_t(before) < best) {
            // All of this table's matches are among the best.
            for (auto it = answer.best.begin() + before; it != answer.best.end(); ++it)
                answer.documents.push_back(it->document);
            continue;
        }
        Statement all(s.db, "SELECT rowid FROM " + s.table + " WHERE " + s.table + " MATCH ?1");
        if (!all.ok())
            return failed(all.rc());
        sqlite3_bind_text(all.get(), 1, expression.constData(), int(expression.size()), SQLITE_STATIC);
        while (all.step() == SQLITE_ROW)
            answer.documents.push_back(sqlite3_column_int64(all.get(), 0));
        if (all.rc() != SQLITE_DONE)
            return failed(all.rc());
    }
    // A lower rank is a better match, and equal ranks go by document number so that the order is
    // repeatable. Each shard gave its own best hits, so with 3 shards and best at 50 up to 150 are
    // sorted and cut to 50.
    std::sort(answer.best.begin(), answer.best.end(), [](const Hit& a, const Hit& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.document < b.document;
    });
    if (answer.best.size() > best)
        answer.best.resize(best);
    return answer;
}

void TextIndex::interrupt()
{
    // Meant to be called while search runs on another thread, whose query then ends with
    // SQLITE_INTERRUPT and is reported as Interrupted. As in the destructor, each handle is dealt
    // with once. The index must stay alive during the call.
    sqlite3* last = nullptr;
    for (const Shard& s : m_shards) {
        if (s.db != last)
            sqlite3_interrupt(s.db);
        last = s.db;
    }
}

} // namespace catalogue
