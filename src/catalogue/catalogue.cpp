#include "catalogue/catalogue.h"

#include "catalogue/catalogue_sql.h"
#include "catalogue/jet_loader.h"
#include "catalogue/sqlite_checked_file.h"
#include "files/regular_file.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace catalogue {

using namespace sql;

namespace {

// Enough for the full list of a large catalogue and a handful of shorter lists.
constexpr std::size_t kKeptBytes = std::size_t(64) << 20;
constexpr std::size_t kKeptResults = 16;

} // namespace

std::optional<QString> ResultSet::value(qsizetype row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= columnCount() || isNull(row, column))
        return std::nullopt;
    const Part& p = part(row);
    if (column == 0 && std::size_t(row - p.firstRow) < p.firstColumn.size())
        return p.firstColumn[std::size_t(row - p.firstRow)];
    const std::string_view v = text(row, column);
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

std::size_t ResultSet::bytes() const
{
    std::size_t names = 0;
    for (const QString& n : m_names)
        names += std::size_t(n.size()) * 2 + 32;
    std::size_t held = sizeof(*this) + names;
    for (const Part& p : m_parts) {
        held += sizeof(Part) + p.text.capacity() + p.ends.capacity() * sizeof(std::uint32_t) +
                p.firstColumn.capacity() * sizeof(QString);
        for (const QString& t : p.firstColumn)
            held += t.isNull() ? 0 : std::size_t(t.size()) * 2 + 32;
    }
    return held;
}

int ResultSet::columnIndex(const QString& name) const
{
    for (int i = 0; i < m_names.size(); ++i) {
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

Catalogue::Catalogue(sqlite3* db, const QString& path, CatalogueFormat format, std::unique_ptr<QFile> file)
    : m_db(db), m_path(path), m_format(format), m_file(std::move(file))
{
}

Catalogue::~Catalogue() { sqlite3_close_v2(m_db); }

std::unique_ptr<Catalogue> Catalogue::open(const files::HostPath& path)
{
    std::optional<CheckedFile> checked = openFile(path);
    return checked ? open(std::move(*checked)) : nullptr;
}

std::optional<Catalogue::CheckedFile> Catalogue::openFile(const files::HostPath& path)
{
    // Opened once, checked on what was opened, and read only through that descriptor: a pipe,
    // a device or a directory under the name is no catalogue, and cannot be swapped in later.
    std::unique_ptr<QFile> file = files::openRegularFile(path);
    if (!file)
        return std::nullopt;
    const CatalogueFormat format = detectCatalogueFormat(*file);
    if (format == CatalogueFormat::None)
        return std::nullopt;
    return CheckedFile{std::move(file), QFileInfo(path.path()).absoluteFilePath(), format};
}

std::unique_ptr<Catalogue> Catalogue::open(CheckedFile checked)
{
    if (!checked.file || checked.format == CatalogueFormat::None)
        return nullptr;
    const CatalogueFormat format = checked.format;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    std::unique_ptr<Catalogue> c(new Catalogue(db, checked.path, format, std::move(checked.file)));
    // Sorts and indexes of a big query stay in memory too: nothing is written to disk.
    if (!exec(db, "PRAGMA temp_store = MEMORY") ||
        sqlite3_create_module_v2(db, kSearchModule, &kSearchTableModule, &c->m_search, nullptr) != SQLITE_OK)
        return nullptr;
    if (format == CatalogueFormat::Sqlite && !c->attachSqlite())
        return nullptr;
    return c;
}

std::optional<QString> Catalogue::table(const QString& name)
{
    for (const QString& t : m_tables) {
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    }
    if (m_format != CatalogueFormat::Sqlite)
        return loadJetTable(name);
    // A table missing from the views is looked for again in the file, as a Jet table is.
    for (const QString& t : std::as_const(m_tables))
        exec(m_db, "DROP VIEW IF EXISTS temp." + quoteId(t));
    m_tables.clear();
    exec(m_db, "DETACH DATABASE tvsrc");
    if (!attachSqlite())
        return std::nullopt;
    for (const QString& t : m_tables) {
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    }
    return std::nullopt;
}

bool Catalogue::attachSqlite()
{
    if (!sqlite::attachReadOnly(m_db, int(m_file->handle()), m_path, "tvsrc"))
        return false;
    struct Source {
        QString name;
        bool isTable;
    };
    std::vector<Source> sources;
    {
        Statement names;
        if (!names.prepare(m_db, "SELECT name, type = 'table' FROM tvsrc.sqlite_master "
                                 "WHERE type IN ('table', 'view')"))
            return false;
        int rc;
        while ((rc = sqlite3_step(names.st)) == SQLITE_ROW) {
            const QString n =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(names.st, 0)));
            // SQLite's own tables cannot be shadowed, and are no catalogue.
            if (!n.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
                sources.push_back({n, sqlite3_column_int(names.st, 1) != 0});
        }
        if (rc != SQLITE_DONE)
            return false;
    }
    // Read in place through a TEMP view per table, which every unqualified name reaches before
    // the file's own table: each column as text compared without case, as Jet compares, and
    // the rows in the table's own order (no index may choose another).
    m_views.clear();
    for (const Source& source : sources) {
        QByteArray select = "SELECT ";
        QStringList columns;
        bool rowidHidden = false;
        {
            Statement probe;
            if (!probe.prepare(m_db, "SELECT * FROM tvsrc." + quoteId(source.name)))
                continue; // unreadable: a record source naming it fails as it would have
            const int n = sqlite3_column_count(probe.st);
            if (n <= 0)
                continue;
            for (int i = 0; i < n; ++i) {
                const QString name = QString::fromUtf8(sqlite3_column_name(probe.st, i));
                const QByteArray col = quoteId(name);
                select += (i ? ", CAST(" : "CAST(") + col + " AS TEXT) COLLATE NOCASE AS " + col;
                columns << name;
                rowidHidden = rowidHidden || name.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0;
            }
        }
        select += " FROM tvsrc." + quoteId(source.name) + (source.isTable ? " NOT INDEXED" : "");
        if (!exec(m_db, "CREATE TEMP VIEW " + quoteId(source.name) + " AS " + select))
            continue;
        m_tables << source.name;
        // Read in parts only where row ids exist (not a view, not WITHOUT ROWID) and are not hidden.
        Statement rowids;
        const bool partsByRowid = source.isTable && !rowidHidden &&
                                  rowids.prepare(m_db, "SELECT rowid FROM tvsrc." + quoteId(source.name));
        m_views.push_back({source.name, columns, partsByRowid ? select : QByteArray()});
    }
    return true;
}

std::unique_ptr<ResultSet> Catalogue::materialise(const QByteArray& sql, QString* missingTable)
{
    Statement q;
    if (!q.prepare(m_db, sql)) {
        static const char kMissing[] = "no such table: ";
        const char* msg = sqlite3_errmsg(m_db);
        if (!q.st && std::strncmp(msg, kMissing, sizeof kMissing - 1) == 0) {
            QString t = QString::fromUtf8(msg + sizeof kMissing - 1);
            if (t.startsWith(QLatin1String("main."), Qt::CaseInsensitive))
                t = t.mid(5);
            *missingTable = t;
        }
        return nullptr;
    }
    if (!sqlite3_stmt_readonly(q.st))
        return nullptr;
    const int columns = sqlite3_column_count(q.st);
    if (columns <= 0)
        return nullptr;

    auto result = std::make_unique<ResultSet>();
    for (int i = 0; i < columns; ++i)
        result->m_names << QString::fromUtf8(sqlite3_column_name(q.st, i));
    if (!readRows(m_db, q.st, columns, result->m_parts.front()))
        return nullptr;
    result->m_rows = result->m_parts.front().rows;
    return result;
}

bool Catalogue::readRows(sqlite3* db, sqlite3_stmt* st, int columns, ResultSet::Part& part)
{
    std::string& text = part.text;
    std::vector<std::uint32_t>& ends = part.ends;
    ends.reserve(std::size_t(columns) * 1024 + 1);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            // A null comes back as no text at all; that saves asking for the type of each of a
            // million cells.
            const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            if (!v) {
                if (sqlite3_errcode(db) == SQLITE_NOMEM)
                    return false;
                ends.push_back(std::uint32_t(text.size()) | ResultSet::kNullBit);
                if (i == 0)
                    part.firstColumn.emplace_back();
                continue;
            }
            const auto n = std::size_t(sqlite3_column_bytes(st, i));
            if (text.size() + n >= ResultSet::kNullBit)
                return false; // 2 GB of text is no catalogue
            text.append(v, n);
            ends.push_back(std::uint32_t(text.size()));
            if (i == 0)
                part.firstColumn.push_back(QString::fromUtf8(v, qsizetype(n)));
        }
        ++part.rows;
    }
    return rc == SQLITE_DONE;
}

std::unique_ptr<ResultSet> Catalogue::readWholeTable(const QString& name)
{
    // A whole table of a SQLite file, the start-up list, is read in parts at once: each part a
    // range of row ids on a connection of its own, joined in row-id order, which is the order
    // a scan of the table gives. Only for tables that have row ids no column hides.
    const auto view =
        std::find_if(m_views.cbegin(), m_views.cend(), [&](const View& v) { return v.name == name; });
    if (view == m_views.cend() || view->select.isEmpty())
        return nullptr;
    sqlite3_int64 first = 0, last = 0;
    {
        Statement bounds;
        if (!bounds.prepare(m_db, "SELECT min(rowid), max(rowid) FROM tvsrc." + quoteId(name)) ||
            sqlite3_step(bounds.st) != SQLITE_ROW || sqlite3_column_type(bounds.st, 0) == SQLITE_NULL)
            return nullptr;
        first = sqlite3_column_int64(bounds.st, 0);
        last = sqlite3_column_int64(bounds.st, 1);
    }
    // Row ids may lie anywhere in the 64-bit range: the span between them is counted unsigned.
    const std::uint64_t span = std::uint64_t(last) - std::uint64_t(first);
    constexpr std::uint64_t kRowsPerPart = 12500;
    const int parts = int(std::clamp<std::uint64_t>(
        span / kRowsPerPart + 1, 1, std::clamp(int(std::thread::hardware_concurrency()), 1, 8)));
    if (parts < 2)
        return nullptr;
    const QByteArray sql = view->select + " WHERE rowid >= ?1 AND rowid <= ?2";
    const std::uint64_t step = span / std::uint64_t(parts) + 1;
    std::vector<ResultSet::Part> pieces(static_cast<std::size_t>(parts));
    std::vector<char> ok(static_cast<std::size_t>(parts), 0);
    const int fd = int(m_file->handle());
    // Room for a part's share of the file up front: grown a doubling at a time, each part's
    // buffers were copied again and again, and pages that are reserved but never written cost
    // no memory.
    const auto shareOfFile = std::size_t(std::clamp<qint64>(m_file->size() / parts, 0, qint64(1) << 30));
    // Row ids far apart make a part's range far larger than the rows it can hold.
    const auto rowsPerPart = std::size_t(std::min<std::uint64_t>(step, shareOfFile + 1));
    const auto cellsPerPart = rowsPerPart * std::size_t(view->columns.size()) + 1;
    auto readPart = [&](int part) {
        ResultSet::Part& piece = pieces[std::size_t(part)];
        try {
            piece.text.reserve(shareOfFile + shareOfFile / 8);
            piece.ends.reserve(cellsPerPart);
            piece.firstColumn.reserve(rowsPerPart);
        } catch (const std::bad_alloc&) {
            // Grown as it goes, then.
        }
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) ==
                SQLITE_OK &&
            sqlite::attachReadOnly(db, fd, m_path, "tvsrc")) {
            // A part is read once, front to back: a page cache only costs memory faulted in
            // on every connection at once (its default is 2 MB each).
            exec(db, "PRAGMA tvsrc.cache_size = -128");
            Statement q;
            if (q.prepare(db, sql)) {
                const std::uint64_t from = std::uint64_t(first) + step * std::uint64_t(part);
                sqlite3_bind_int64(q.st, 1, sqlite3_int64(from));
                sqlite3_bind_int64(q.st, 2, part == parts - 1 ? last : sqlite3_int64(from + step - 1));
                ok[std::size_t(part)] = readRows(db, q.st, sqlite3_column_count(q.st), piece);
            }
        }
        sqlite3_close_v2(db);
    };
    std::vector<std::thread> threads;
    try {
        for (int part = 1; part < parts; ++part)
            threads.emplace_back(readPart, part);
    } catch (...) {
        for (std::thread& t : threads)
            t.join();
        return nullptr;
    }
    readPart(0);
    for (std::thread& t : threads)
        t.join();
    if (std::find(ok.cbegin(), ok.cend(), 0) != ok.cend())
        return nullptr;

    auto result = std::make_unique<ResultSet>();
    result->m_names = view->columns;
    result->m_parts.clear();
    for (ResultSet::Part& p : pieces) {
        if (p.rows == 0)
            continue;
        p.firstRow = result->m_rows;
        result->m_rows += p.rows;
        result->m_parts.push_back(std::move(p));
    }
    if (result->m_parts.empty())
        result->m_parts.emplace_back();
    return result;
}

std::shared_ptr<const ResultSet> Catalogue::run(const QString& recordSource)
{
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
        if (it->source == recordSource) {
            std::rotate(it, it + 1, m_kept.end());
            return m_kept.back().result;
        }
    }
    std::shared_ptr<const ResultSet> result = execute(recordSource);
    if (!result || result->bytes() > kKeptBytes)
        return result;
    m_kept.push_back({recordSource, result});
    m_keptBytes += result->bytes();
    while (m_keptBytes > kKeptBytes || m_kept.size() > kKeptResults) {
        m_keptBytes -= m_kept.front().result->bytes();
        m_kept.erase(m_kept.begin());
    }
    return result;
}

std::shared_ptr<const ResultSet> Catalogue::execute(const QString& recordSource)
{
    const QString source = recordSource.trimmed();
    if (source.isEmpty())
        return nullptr;
    QByteArray sql;
    if (isSelectText(source)) {
        sql = source.toUtf8();
    } else {
        const std::optional<QString> t = table(source);
        if (!t)
            return nullptr;
        if (m_format == CatalogueFormat::Sqlite) {
            if (std::unique_ptr<ResultSet> whole = readWholeTable(*t))
                return whole;
        }
        sql = (m_format == CatalogueFormat::Sqlite ? "SELECT * FROM temp." : "SELECT * FROM main.") +
              quoteId(*t);
    }
    // A select text loads the tables it names as SQLite reports them missing.
    QStringList tried;
    for (;;) {
        QString missing;
        std::unique_ptr<ResultSet> result = materialise(sql, &missing);
        if (result || missing.isEmpty())
            return result;
        if (tried.contains(missing, Qt::CaseInsensitive))
            return nullptr;
        tried << missing;
        const qsizetype before = m_tables.size();
        if (!table(missing) || m_tables.size() == before)
            return nullptr;
    }
}

} // namespace catalogue
