#pragma once
// Find in all games: one index of every text the catalogue names (overview, walkthrough,
// cheats, utility description), built on first use in the background and kept under
// $XDG_CACHE_HOME/tarvolin/, and the searches over it. The catalogue is read again on a
// thread of its own, so Data1 and its current row are never touched. Signals come on the
// thread that made the object.
#include "catalogue/text_index.h"
#include "catalogue/text_query.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QTimer;

namespace catalogue {
class ResultSet;
}

namespace common {

enum class DocumentKind : quint8 { Overview, Walkthrough, Cheats, Utility };
// As the text heading names it ("Overview", "Walkthrough", "Cheats", "Utility").
QString documentName(DocumentKind kind);

struct FoundDocument {
    qsizetype row = 0; // in the catalogue table as the all-games list reads it
    DocumentKind kind = DocumentKind::Overview;
    qint64 text = 0; // the index's document (games may share a file)
};

struct FoundLine {
    QString text; // the line, or the part of it around its first match
    std::vector<catalogue::TextSpan> marks; // into text
};

struct SearchAnswer {
    int search = 0;
    qint64 documents = 0; // every matching document
    qint64 games = 0; // the games they belong to
    std::vector<FoundDocument> best; // best first, at most kMostRows
    QString failure; // why there is no answer, when there is none
};

class AllGamesIndex : public QObject {
    Q_OBJECT

public:
    static constexpr std::size_t kMostRows = 1000;

    struct Place {
        QString catalogue; // host path of the catalogue file
        QString cdRoot; // the CD root as CdRoot holds it (DOS)
        QString cacheDir; // host directory the index file is kept in; empty: in memory
    };
    // The catalogue and the CD that the application-wide values name, and the cache directory.
    static Place placeOfThisRun();
    // $XDG_CACHE_HOME/tarvolin (an absolute $XDG_CACHE_HOME, else ~/.cache).
    static QString cacheDirectory();

    explicit AllGamesIndex(const Place& place, QObject* parent = nullptr);
    ~AllGamesIndex() override;

    enum class State { NotStarted, Reading, Building, Ready, Unavailable };
    State state() const { return m_state; }
    // The first call reads the catalogue and opens the kept index or builds a new one.
    void start();
    // A kept index answers while the texts are compared with what it was built from.
    bool isChecking() const { return m_checking.load(); }

    // A search; answered by `answered` with the number returned, then by `linesFound` with
    // the first matching line of its rows in order. A newer search makes an older one moot.
    // Searches made before the index is ready are answered once it is.
    int search(const catalogue::TextQuery& query);

    // Texts to search (valid once ready).
    qint64 textCount() const;
    // From the catalogue as this index read it (valid once a search answered).
    QString title(qsizetype row) const;
    // Where the index lives: its file, or "" while it is in memory or not open.
    QString indexFile() const { return m_indexFile; }

signals:
    void progress(qint64 done, qint64 total);
    void ready();
    void unavailable(const QString& why);
    void answered(const common::SearchAnswer& answer);
    void linesFound(int search, int firstRow, const QList<common::FoundLine>& lines);

public:
    struct Documents;
    class Searcher;
    class JobThread;

private slots:
    void takeInbox();

private:
    // Runs the call on this object's thread; from any thread.
    void toWindow(std::function<void()> call);
    void readAndOpen();
    void rebuild(bool keepServing);
    void damaged();
    void installIndex(const std::shared_ptr<catalogue::TextIndex>& index);
    void setState(State s);

    Place m_place;
    State m_state = State::NotStarted;
    std::shared_ptr<const Documents> m_documents;
    QString m_indexFile;
    std::unique_ptr<Searcher> m_searcher;
    std::unique_ptr<JobThread> m_buildThread;
    std::unique_ptr<JobThread> m_searchThread;
    std::mutex m_inboxLock;
    std::deque<std::function<void()>> m_inbox; // calls from the threads, for this one
    QTimer* m_progressTimer;
    std::shared_ptr<catalogue::TextIndex::Progress> m_progress;
    std::atomic<int> m_latest{0};
    std::atomic<bool> m_checking{false};
    int m_next = 0;
    int m_damagedBuilds = 0; // indexes built again because a search found them damaged
};

} // namespace common
