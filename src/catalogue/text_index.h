#pragma once
// A full-text index of the CD's texts: FTS5 tables without their content (the texts stay on
// the CD), in one SQLite file of our own or in memory. Documents are numbered 0..count-1 and
// named by a DOS or host path, read through the CD's file layer (trees and images alike) and
// decoded as the text loader does. The index is built on several threads, one table each;
// a search asks every table and ranks the answers together.
#include "catalogue/text_query.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;

namespace catalogue {

class TextIndex {
public:
    // A document's path; called from the build's threads at once.
    using PathOf = std::function<QString(qint64 document)>;

    struct Progress {
        std::atomic<qint64> done{0}; // documents read so far
        std::atomic<bool> stop{false}; // set to give the work up
    };

    enum class Found { Ready, Missing, Foreign, Damaged };
    // The index kept in `file` when it was built for `identity` (what the caller names its
    // catalogue and CD by); *found says why not otherwise. Opened read-only.
    static std::unique_ptr<TextIndex> open(const QString& file, const QByteArray& identity, Found* found);

    // Reads and indexes every document. With a file, the index is written under a temporary
    // name beside it and renamed over it once complete; with an empty one it lives in memory.
    // Nullptr when it cannot be written or the build was stopped.
    static std::unique_ptr<TextIndex> build(qint64 count, const PathOf& pathOf, const QString& file,
                                            const QByteArray& identity, Progress& progress);

    // What the documents are now: their paths and, on disk, their sizes and times of change,
    // summed over every document, so that a changed, added or removed text gives another
    // value. A text inside a CD image counts by its path alone (the image's own stamp is part
    // of the identity). Stopped early (with a meaningless value) when progress.stop is set.
    static quint64 fingerprint(qint64 count, const PathOf& pathOf, Progress& progress);

    ~TextIndex();
    TextIndex(const TextIndex&) = delete;
    TextIndex& operator=(const TextIndex&) = delete;

    quint64 fingerprint() const { return m_fingerprint; }
    qint64 documentCount() const { return m_documents; }
    bool inMemory() const { return m_file.isEmpty(); }

    struct Hit {
        qint64 document = 0;
        double rank = 0; // lower is better
    };
    struct Answer {
        // Damaged: the file cannot be read as an index; Failed: this query could not be run.
        enum class Outcome { Answered, Interrupted, Damaged, Failed } outcome = Outcome::Answered;
        std::vector<qint64> documents; // every match, in no order
        std::vector<Hit> best; // the best ones, best first
    };
    // One thread at a time; interrupt() may be called from any other.
    Answer search(const TextQuery& query, std::size_t best);
    void interrupt();

private:
    struct Shard {
        sqlite3* db = nullptr; // owned unless shared with the shard before it
        QByteArray table;
    };
    TextIndex() = default;
    static bool readMeta(TextIndex& index, const QByteArray& identity, Found* found);

    std::vector<Shard> m_shards;
    QString m_file;
    quint64 m_fingerprint = 0;
    qint64 m_documents = 0;
};

} // namespace catalogue
