#include "catalogue.h"

#include "jet_loader.h"
#include "regular_file.h"
#include "sqlite_checked_file.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace platform {
namespace {

// ---------------------------------------------------------------------------------------
// Recognising the file

std::uint32_t be32(const unsigned char* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

CatalogueFormat sqliteFormat(const unsigned char* h, qint64 size)
{
    if (size < 100)
        return CatalogueFormat::None;
    std::uint32_t pageSize = std::uint32_t(h[16]) << 8 | h[17];
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0 || size < qint64(pageSize))
        return CatalogueFormat::None;
    // The page count in the header is kept up to date by every SQLite since 3.7.0 (it is
    // valid when its "version valid for" matches the change counter): a file shorter than
    // that was cut.
    const std::uint32_t pages = be32(h + 28);
    if (pages != 0 && be32(h + 92) == be32(h + 24) && size < qint64(pages) * pageSize)
        return CatalogueFormat::None;
    return CatalogueFormat::Sqlite;
}

CatalogueFormat jetFormat(const unsigned char* h, qint64 size)
{
    if (size < 0x15)
        return CatalogueFormat::None;
    qint64 pageSize = 0;
    CatalogueFormat format = CatalogueFormat::None;
    if (h[0x14] == 0) {
        format = CatalogueFormat::Jet3;
        pageSize = 2048;
    } else if (h[0x14] == 1) {
        format = CatalogueFormat::Jet4;
        pageSize = 4096;
    } else {
        return CatalogueFormat::None;
    }
    // Jet writes whole pages; anything else was cut.
    return size % pageSize == 0 ? format : CatalogueFormat::None;
}

// ---------------------------------------------------------------------------------------
// SQL text

QByteArray quoteId(const QString& name)
{
    QByteArray s = name.toUtf8();
    s.replace('"', "\"\"");
    return '"' + s + '"';
}

// What follows the statement may be blanks and semicolons only: a second statement is bad
// SQL here, as it is to Jet.
bool onlyBlanksAfter(const char* tail)
{
    for (; tail && *tail; ++tail) {
        if (*tail != ';' && *tail != ' ' && *tail != '\t' && *tail != '\r' && *tail != '\n')
            return false;
    }
    return true;
}

bool isSelectText(const QString& source)
{
    static const QString kSelect = QStringLiteral("select");
    if (!source.startsWith(kSelect, Qt::CaseInsensitive))
        return false;
    if (source.size() == kSelect.size())
        return true;
    const QChar next = source.at(kSelect.size());
    return !(next.isLetterOrNumber() || next == u'_');
}

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
bool exec(sqlite3* db, const QByteArray& sql) { return exec(db, sql.constData()); }

struct Statement {
    sqlite3_stmt* st = nullptr;
    ~Statement() { sqlite3_finalize(st); }
    bool prepare(sqlite3* db, const QByteArray& sql)
    {
        const char* tail = nullptr;
        return sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, &tail) == SQLITE_OK &&
               st && onlyBlanksAfter(tail);
    }
};

// Enough for the full list of a large catalogue and a handful of shorter lists.
constexpr std::size_t kKeptBytes = std::size_t(64) << 20;
constexpr std::size_t kKeptResults = 16;

// ---------------------------------------------------------------------------------------
// The search table: an SQLite virtual table over the rows of a ResultSet, so a criterion is
// evaluated by SQLite itself (its quoting, its NOCASE comparison) without copying the result.
// An equality on a column is also narrowed here by length and a NOCASE compare first; SQLite
// still checks every row it gets, so the shortcut can only save time, never change an answer.

constexpr const char* kSearchModule = "tvx_rows";
enum Match { kAll = 0, kNoCase = 1, kBinary = 2 };

struct SearchTable : sqlite3_vtab {
    const Catalogue::Search* search;
};

struct SearchCursor : sqlite3_vtab_cursor {
    qsizetype row = 0;
    int column = 0;
    Match match = kAll;
    std::string key;

    const ResultSet* rows() const { return static_cast<SearchTable*>(pVtab)->search->rows; }
    qsizetype count() const { return rows() ? rows()->rowCount() : 0; }
    void seek()
    {
        const ResultSet* r = rows();
        if (match == kAll || !r)
            return;
        const qsizetype n = r->rowCount();
        for (; row < n; ++row) {
            if (r->isNull(row, column))
                continue;
            const std::string_view v = r->text(row, column);
            if (v.size() != key.size())
                continue;
            const bool same = match == kBinary
                                  ? std::memcmp(v.data(), key.data(), v.size()) == 0
                                  : sqlite3_strnicmp(v.data(), key.data(), int(v.size())) == 0;
            if (same)
                return;
        }
    }
};

int searchConnect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**)
{
    const auto* search = static_cast<const Catalogue::Search*>(aux);
    const int rc = sqlite3_declare_vtab(db, search->schema.constData());
    if (rc != SQLITE_OK)
        return rc;
    auto* table = new SearchTable{};
    table->search = search;
    *out = table;
    return SQLITE_OK;
}

int searchDisconnect(sqlite3_vtab* table)
{
    delete static_cast<SearchTable*>(table);
    return SQLITE_OK;
}

int searchBestIndex(sqlite3_vtab*, sqlite3_index_info* info)
{
    int use = -1;
    Match match = kAll;
    for (int i = 0; i < info->nConstraint && use < 0; ++i) {
        const auto& c = info->aConstraint[i];
        if (!c.usable || c.op != SQLITE_INDEX_CONSTRAINT_EQ || c.iColumn < 0)
            continue;
        const char* coll = sqlite3_vtab_collation(info, i);
        if (coll && sqlite3_stricmp(coll, "NOCASE") == 0)
            match = kNoCase;
        else if (coll && sqlite3_stricmp(coll, "BINARY") == 0)
            match = kBinary;
        else
            continue;
        use = i;
    }
    if (use >= 0) {
        info->aConstraintUsage[use].argvIndex = 1;
        info->aConstraintUsage[use].omit = 0;
        info->idxNum = info->aConstraint[use].iColumn * 4 + match;
        info->estimatedCost = 1000;
        info->estimatedRows = 10;
    } else {
        info->idxNum = 0;
        info->estimatedCost = 1e6;
        info->estimatedRows = 100000;
    }
    // Rows come in position order, which is the order a search wants.
    if (info->nOrderBy == 1 && info->aOrderBy[0].iColumn < 0 && !info->aOrderBy[0].desc)
        info->orderByConsumed = 1;
    return SQLITE_OK;
}

int searchOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    *out = new SearchCursor{};
    return SQLITE_OK;
}

int searchClose(sqlite3_vtab_cursor* cursor)
{
    delete static_cast<SearchCursor*>(cursor);
    return SQLITE_OK;
}

int searchFilter(sqlite3_vtab_cursor* base, int idxNum, const char*, int argc, sqlite3_value** argv)
{
    auto* cursor = static_cast<SearchCursor*>(base);
    cursor->row = 0;
    cursor->match = Match(idxNum & 3);
    cursor->column = idxNum >> 2;
    const ResultSet* r = cursor->rows();
    if (cursor->match != kAll &&
        (argc < 1 || sqlite3_value_type(argv[0]) != SQLITE_TEXT || !r ||
         cursor->column >= r->columnCount()))
        cursor->match = kAll;  // leave the comparison wholly to SQLite
    if (cursor->match != kAll) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        cursor->key.assign(text ? text : "", std::size_t(sqlite3_value_bytes(argv[0])));
    }
    cursor->seek();
    return SQLITE_OK;
}

int searchNext(sqlite3_vtab_cursor* base)
{
    auto* cursor = static_cast<SearchCursor*>(base);
    ++cursor->row;
    cursor->seek();
    return SQLITE_OK;
}

int searchEof(sqlite3_vtab_cursor* base)
{
    const auto* cursor = static_cast<SearchCursor*>(base);
    return cursor->row >= cursor->count();
}

int searchColumn(sqlite3_vtab_cursor* base, sqlite3_context* ctx, int column)
{
    const auto* cursor = static_cast<SearchCursor*>(base);
    const ResultSet* r = cursor->rows();
    if (!r || column < 0 || column >= r->columnCount() || r->isNull(cursor->row, column)) {
        sqlite3_result_null(ctx);
        return SQLITE_OK;
    }
    const std::string_view v = r->text(cursor->row, column);
    sqlite3_result_text(ctx, v.data(), int(v.size()), SQLITE_STATIC);
    return SQLITE_OK;
}

int searchRowid(sqlite3_vtab_cursor* base, sqlite3_int64* rowid)
{
    *rowid = static_cast<SearchCursor*>(base)->row;
    return SQLITE_OK;
}

const sqlite3_module kSearchTableModule = {
    /* iVersion */ 0,
    /* xCreate */ searchConnect,
    /* xConnect */ searchConnect,
    searchBestIndex,
    /* xDisconnect */ searchDisconnect,
    /* xDestroy */ searchDisconnect,
    searchOpen,
    searchClose,
    searchFilter,
    searchNext,
    searchEof,
    searchColumn,
    searchRowid,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr,
};

// ---------------------------------------------------------------------------------------
// Copying a Jet table as the helper streams it

class JetCopy : public jet::StreamSink {
public:
    JetCopy(sqlite3* db, const QStringList& loaded) : m_db(db), m_loaded(loaded) {}
    ~JetCopy() override
    {
        sqlite3_finalize(m_insert);
        if (m_open)
            exec(m_db, "ROLLBACK");
    }

    bool begin(std::string_view table, const std::vector<std::string_view>& columns) override
    {
        m_name = QString::fromUtf8(table.data(), qsizetype(table.size()));
        for (const QString& t : m_loaded) {
            if (t.compare(m_name, Qt::CaseInsensitive) == 0) {
                m_existing = t;  // already copied under another spelling of its name
                return false;
            }
        }
        QByteArray create = "CREATE TABLE main." + quoteId(m_name) + " (";
        QByteArray insert = "INSERT INTO main." + quoteId(m_name) + " VALUES (";
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const char* sep = i ? ", " : "";
            create += sep + quoteId(QString::fromUtf8(columns[i].data(), qsizetype(columns[i].size()))) +
                      " TEXT COLLATE NOCASE";
            insert += i ? ", ?" : "?";
        }
        create += ')';
        insert += ')';
        if (!exec(m_db, "BEGIN"))
            return false;
        m_open = true;
        return exec(m_db, create.constData()) &&
               sqlite3_prepare_v2(m_db, insert.constData(), int(insert.size()), &m_insert, nullptr) ==
                   SQLITE_OK;
    }

    bool row(const std::vector<jet::Cell>& cells) override
    {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const int p = int(i) + 1;
            // The cells stay put until sqlite3_step below has copied them.
            const int rc = cells[i] ? sqlite3_bind_text(m_insert, p, cells[i]->data(),
                                                        int(cells[i]->size()), SQLITE_STATIC)
                                    : sqlite3_bind_null(m_insert, p);
            if (rc != SQLITE_OK)
                return false;
        }
        const bool ok = sqlite3_step(m_insert) == SQLITE_DONE;
        sqlite3_reset(m_insert);
        return ok;
    }

    bool commit()
    {
        sqlite3_finalize(m_insert);
        m_insert = nullptr;
        m_open = false;
        if (exec(m_db, "COMMIT"))
            return true;
        exec(m_db, "ROLLBACK");
        return false;
    }

    const QString& name() const { return m_name; }
    const QString& existing() const { return m_existing; }

private:
    sqlite3* m_db;
    const QStringList& m_loaded;
    sqlite3_stmt* m_insert = nullptr;
    bool m_open = false;
    QString m_name;
    QString m_existing;
};

} // namespace

// -------------------------------------------------------------------------------------------

CatalogueFormat detectCatalogueFormat(QFile& file)
{
    const qint64 size = file.size();
    if (!file.seek(0))
        return CatalogueFormat::None;
    const QByteArray head = file.read(100);
    const auto* h = reinterpret_cast<const unsigned char*>(head.constData());
    static const char kSqlite[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                     'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    static const char kJet[16] = {'S', 't', 'a', 'n', 'd', 'a', 'r', 'd',
                                  ' ', 'J', 'e', 't', ' ', 'D', 'B', '\0'};
    if (head.size() >= 16 && std::memcmp(h, kSqlite, 16) == 0)
        return head.size() >= 100 ? sqliteFormat(h, size) : CatalogueFormat::None;
    if (head.size() >= 0x15 && std::memcmp(h + 4, kJet, 16) == 0)
        return jetFormat(h, size);
    return CatalogueFormat::None;
}

CatalogueFormat detectCatalogueFormat(const QString& hostPath)
{
    const std::unique_ptr<QFile> file = fs::openRegularFile(hostPath);
    return file ? detectCatalogueFormat(*file) : CatalogueFormat::None;
}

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

std::unique_ptr<Catalogue> Catalogue::open(const QString& hostPath)
{
    std::optional<CheckedFile> checked = openFile(hostPath);
    return checked ? open(std::move(*checked)) : nullptr;
}

std::optional<Catalogue::CheckedFile> Catalogue::openFile(const QString& hostPath)
{
    // Opened once, checked on what was opened, and read only through that descriptor: a pipe,
    // a device or a directory under the name is no catalogue, and cannot be swapped in later.
    std::unique_ptr<QFile> file = fs::openRegularFile(hostPath);
    if (!file)
        return std::nullopt;
    const CatalogueFormat format = detectCatalogueFormat(*file);
    if (format == CatalogueFormat::None)
        return std::nullopt;
    return CheckedFile{std::move(file), QFileInfo(hostPath).absoluteFilePath(), format};
}

std::unique_ptr<Catalogue> Catalogue::open(CheckedFile checked)
{
    if (!checked.file || checked.format == CatalogueFormat::None)
        return nullptr;
    const CatalogueFormat format = checked.format;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                        nullptr) !=
        SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    std::unique_ptr<Catalogue> c(new Catalogue(db, checked.path, format, std::move(checked.file)));
    // Sorts and indexes of a big query stay in memory too: nothing is written to disk.
    if (!exec(db, "PRAGMA temp_store = MEMORY") ||
        sqlite3_create_module_v2(db, kSearchModule, &kSearchTableModule, &c->m_search, nullptr) !=
            SQLITE_OK)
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
            const QString n = QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(names.st, 0)));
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
                continue;  // unreadable: a record source naming it fails as it would have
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

std::optional<QString> Catalogue::loadJetTable(const QString& name)
{
    JetCopy copy(m_db, m_tables);
    if (!jet::loadTable(m_path, int(m_file->handle()), name, copy)) {
        if (!copy.existing().isEmpty())
            return copy.existing();
        return std::nullopt;
    }
    if (!copy.commit())
        return std::nullopt;
    m_tables << copy.name();
    return copy.name();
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
                return false;  // 2 GB of text is no catalogue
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
    const auto view = std::find_if(m_views.cbegin(), m_views.cend(),
                                   [&](const View& v) { return v.name == name; });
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
    constexpr sqlite3_int64 kRowsPerPart = 12500;
    const int parts = int(std::clamp<sqlite3_int64>((last - first) / kRowsPerPart + 1, 1,
                                                    std::clamp(int(std::thread::hardware_concurrency()), 1, 8)));
    if (parts < 2)
        return nullptr;
    const QByteArray sql = view->select + " WHERE rowid >= ?1 AND rowid <= ?2";
    const sqlite3_int64 step = (last - first) / parts + 1;
    std::vector<ResultSet::Part> pieces(static_cast<std::size_t>(parts));
    std::vector<char> ok(static_cast<std::size_t>(parts), 0);
    const int fd = int(m_file->handle());
    // Room for a part's share of the file up front: grown a doubling at a time, each part's
    // buffers were copied again and again, and pages that are reserved but never written cost
    // no memory.
    const auto shareOfFile = std::size_t(std::clamp<qint64>(m_file->size() / parts, 0, qint64(1) << 30));
    const auto cellsPerPart = std::size_t(step) * std::size_t(view->columns.size()) + 1;
    auto readPart = [&](int part) {
        ResultSet::Part& piece = pieces[std::size_t(part)];
        try {
            piece.text.reserve(shareOfFile + shareOfFile / 8);
            piece.ends.reserve(cellsPerPart);
            piece.firstColumn.reserve(std::size_t(step));
        } catch (const std::bad_alloc&) {
            // Grown as it goes, then.
        }
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK &&
            sqlite::attachReadOnly(db, fd, m_path, "tvsrc")) {
            // A part is read once, front to back: a page cache only costs memory faulted in
            // on every connection at once (its default is 2 MB each).
            exec(db, "PRAGMA tvsrc.cache_size = -128");
            Statement q;
            if (q.prepare(db, sql)) {
                const sqlite3_int64 from = first + step * part;
                sqlite3_bind_int64(q.st, 1, from);
                sqlite3_bind_int64(q.st, 2, part == parts - 1 ? last : from + step - 1);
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

bool Catalogue::prepareSearch(const ResultSet& result)
{
    // Column names as SQLite sees them: a later duplicate gets a suffix, as CREATE TABLE AS
    // would give it, so the criterion reaches the first column of that name.
    QStringList names;
    QByteArray schema = "CREATE TABLE x(";
    for (int i = 0; i < result.columnCount(); ++i) {
        QString n = result.columnNames().at(i);
        if (n.isEmpty())
            n = QStringLiteral("column%1").arg(i + 1);
        const QString base = n;
        for (int k = 1; names.contains(n, Qt::CaseInsensitive); ++k)
            n = base + u':' + QString::number(k);
        names << n;
        schema += (i ? ", " : "") + quoteId(n) + " TEXT COLLATE NOCASE";
    }
    schema += ')';
    // Results with the same columns share one declaration; the rows are looked up per search.
    if (m_search.declared && schema == m_search.schema)
        return !m_search.rowid.isEmpty();
    m_search.rowid.clear();
    for (const char* alias : {"rowid", "oid", "_rowid_"}) {
        if (!names.contains(QLatin1String(alias), Qt::CaseInsensitive)) {
            m_search.rowid = alias;
            break;
        }
    }
    m_search.declared = false;
    if (!exec(m_db, "DROP TABLE IF EXISTS temp.tvx_rows"))
        return false;
    m_search.schema = schema;
    if (!exec(m_db, "CREATE VIRTUAL TABLE temp.tvx_rows USING tvx_rows"))
        return false;
    m_search.declared = true;
    return !m_search.rowid.isEmpty();
}

std::optional<qsizetype> Catalogue::findFirst(const ResultSet& result, const QString& criterion)
{
    if (result.columnCount() == 0 || criterion.trimmed().isEmpty() || !prepareSearch(result))
        return std::nullopt;
    const QByteArray sql = "SELECT " + m_search.rowid + " FROM temp.tvx_rows WHERE (" +
                           criterion.toUtf8() + ") ORDER BY " + m_search.rowid + " LIMIT 1";
    Statement q;
    if (!q.prepare(m_db, sql))
        return std::nullopt;
    m_search.rows = &result;
    std::optional<qsizetype> found;
    if (sqlite3_step(q.st) == SQLITE_ROW)
        found = qsizetype(sqlite3_column_int64(q.st, 0));
    sqlite3_reset(q.st);
    m_search.rows = nullptr;
    return found;
}

} // namespace platform
