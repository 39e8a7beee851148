// The search table: an SQLite virtual table over the rows of a ResultSet, so a criterion is
// evaluated by SQLite itself (its quoting, its NOCASE comparison) without copying the result.
// An equality on a column is also narrowed here by length and a NOCASE compare first; SQLite
// still checks every row it gets, so the shortcut can only save time, never change an answer.
#include "catalogue/catalogue.h"

#include "catalogue/catalogue_sql.h"

#include <sqlite3.h>

#include <cstring>
#include <string>

namespace catalogue {
namespace sql {
namespace {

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
            const bool same = match == kBinary ? std::memcmp(v.data(), key.data(), v.size()) == 0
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
        (argc < 1 || sqlite3_value_type(argv[0]) != SQLITE_TEXT || !r || cursor->column >= r->columnCount()))
        cursor->match = kAll; // leave the comparison wholly to SQLite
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

} // namespace

const char* const kSearchModule = "tvx_rows";

// The methods in rows, in the order of SQLite's struct.
// clang-format off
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
// clang-format on

} // namespace sql

using namespace sql;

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
    const QByteArray sql = "SELECT " + m_search.rowid + " FROM temp.tvx_rows WHERE (" + criterion.toUtf8() +
                           ") ORDER BY " + m_search.rowid + " LIMIT 1";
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

} // namespace catalogue
