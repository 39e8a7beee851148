#pragma once
// The catalogue engine under the data-access control: a database file, SQLite read in place
// or Jet read through the helper into an in-memory SQLite database, every column seen as
// TEXT COLLATE NOCASE, where record sources and search criteria run as SQL.
#include "files/paths.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace catalogue {

enum class CatalogueFormat { None, Sqlite, Jet3, Jet4 };

// By content, never by name. None for anything but a regular file, and for a missing, empty,
// cut or unknown one.
CatalogueFormat detectCatalogueFormat(const files::HostPath& path);
// The same for a file already open (read from its start), on disk or inside a CD image.
CatalogueFormat detectCatalogueFormat(QIODevice& file);

// The materialised result of a record source: rows in the engine's order, values as UTF-8.
// All cells of a part sit in one buffer with one offset each, so 100,000 rows of a dozen short
// texts cost little more than the texts themselves. A table read on several connections keeps
// the part each one read rather than copying them together. The first column, which every
// list is filled from, is also kept as text ready to show, decoded where the rows were read.
class ResultSet {
public:
    int columnCount() const { return int(m_names.size()); }
    qsizetype rowCount() const { return m_rows; }
    const QStringList& columnNames() const { return m_names; }
    // First column of that name without regard to case, or -1.
    int columnIndex(const QString& name) const;
    bool isNull(qsizetype row, int column) const
    {
        const Part& p = part(row);
        return p.ends[p.cell(row, column, m_names.size()) + 1] & kNullBit;
    }
    std::string_view text(qsizetype row, int column) const
    {
        const Part& p = part(row);
        const std::size_t i = p.cell(row, column, m_names.size());
        const std::uint32_t begin = p.ends[i] & ~kNullBit;
        return std::string_view(p.text.data() + begin, (p.ends[i + 1] & ~kNullBit) - begin);
    }
    std::optional<QString> value(qsizetype row, int column) const;
    std::size_t bytes() const; // memory held

private:
    friend class Catalogue;
    static constexpr std::uint32_t kNullBit = 0x80000000u;
    struct Part {
        qsizetype firstRow = 0;
        qsizetype rows = 0;
        std::string text;
        std::vector<std::uint32_t> ends{0}; // end of each cell, high bit set for a null
        std::vector<QString> firstColumn; // null QString for a null
        std::size_t cell(qsizetype row, int column, qsizetype columns) const
        {
            return std::size_t(row - firstRow) * std::size_t(columns) + std::size_t(column);
        }
    };
    const Part& part(qsizetype row) const
    {
        // A handful of parts at most.
        std::size_t i = m_parts.size() - 1;
        while (i > 0 && row < m_parts[i].firstRow)
            --i;
        return m_parts[i];
    }

    QStringList m_names;
    qsizetype m_rows = 0;
    std::vector<Part> m_parts = std::vector<Part>(1);
};

class Catalogue {
public:
    // What the search table (an SQLite virtual table over a ResultSet) reads while findFirst
    // runs; it lives in the catalogue and its module holds its address.
    struct Search {
        const ResultSet* rows = nullptr;
        QByteArray schema; // the search table's declaration, for the columns last searched
        QByteArray rowid; // a name of the row position that no result column hides
        bool declared = false;
    };

    // Nullptr when the file is not a catalogue this engine reads. The file is opened once and
    // read only through what was opened; Jet tables load on first use.
    static std::unique_ptr<Catalogue> open(const files::HostPath& path);
    // The same in two steps, so that the engine can be set up on another thread than the one
    // that opened the file: the file opened and checked, then the engine over it.
    struct CheckedFile {
        std::unique_ptr<QFile> file;
        QString path; // absolute
        CatalogueFormat format = CatalogueFormat::None;
    };
    static std::optional<CheckedFile> openFile(const files::HostPath& path);
    static std::unique_ptr<Catalogue> open(CheckedFile checked);
    ~Catalogue();
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    CatalogueFormat format() const { return m_format; }

    // A bare table name (matched without case) or a select text run as it is. Nullptr when
    // the table is missing or cannot be read, or the SQL does not run. The catalogue never
    // changes, so the results of the last few record sources are kept and handed out again:
    // going back to the full list after a category costs no second read of 100,000 rows.
    std::shared_ptr<const ResultSet> run(const QString& recordSource);

    // Position of the first row of the result for which the SQL expression holds; nullopt
    // when none does or the expression does not run.
    std::optional<qsizetype> findFirst(const ResultSet& result, const QString& criterion);

private:
    Catalogue(sqlite3* db, const QString& path, CatalogueFormat format, std::unique_ptr<QFile> file);
    // The engine's name of the table, loading a Jet table from the file first if need be.
    std::optional<QString> table(const QString& name);
    // Attaches a SQLite file and gives each of its tables a view.
    bool attachSqlite();
    std::optional<QString> loadJetTable(const QString& name);
    std::shared_ptr<const ResultSet> execute(const QString& recordSource);
    std::unique_ptr<ResultSet> materialise(const QByteArray& sql, QString* missingTable);
    static bool readRows(sqlite3* db, sqlite3_stmt* st, int columns, ResultSet::Part& part);
    // A whole SQLite table read in parts on several connections; nullptr where it is not worth
    // it or cannot be done (then it is read as any other record source).
    std::unique_ptr<ResultSet> readWholeTable(const QString& name);
    bool prepareSearch(const ResultSet& result);

    sqlite3* m_db;
    QString m_path;
    CatalogueFormat m_format;
    std::unique_ptr<QFile> m_file; // the checked file, open for as long as the catalogue
    QStringList m_tables; // views of a SQLite file; Jet tables copied so far
    struct View {
        QString name;
        QStringList columns;
        QByteArray select; // what the view selects, for reading in parts; empty: never in parts
    };
    std::vector<View> m_views;
    Search m_search;

    struct Kept {
        QString source;
        std::shared_ptr<const ResultSet> result;
    };
    std::vector<Kept> m_kept; // most recently used last
    std::size_t m_keptBytes = 0;
};

} // namespace catalogue
