// Copying a Jet table into the catalogue's in-memory database as the helper streams it.
#include "catalogue/catalogue.h"

#include "catalogue/catalogue_sql.h"
#include "catalogue/jet_loader.h"

#include <QFile>

#include <sqlite3.h>

namespace catalogue {

using namespace sql;

namespace {

// Copies one table inside one transaction: begin() opens it and creates the table, row() fills it,
// commit() ends it. A copy destroyed before commit() is rolled back, so a stream that breaks off
// leaves no half-filled table behind.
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
                // Returning false here is no failure: loadJetTable() sees that existing() is set
                // and answers with that table.
                m_existing = t; // already copied under another spelling of its name
                return false;
            }
        }
        QByteArray create = "CREATE TABLE main." + quoteId(m_name) + " (";
        QByteArray insert = "INSERT INTO main." + quoteId(m_name) + " VALUES (";
        // Columns A and B of table T give ("A" TEXT COLLATE NOCASE, "B" TEXT COLLATE NOCASE) and
        // VALUES (?, ?).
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
        // Set before the table is created, so that a failing CREATE or prepare is still rolled
        // back by the destructor.
        m_open = true;
        return exec(m_db, create.constData()) &&
               sqlite3_prepare_v2(m_db, insert.constData(), int(insert.size()), &m_insert, nullptr) ==
                   SQLITE_OK;
    }

    bool row(const std::vector<jet::Cell>& cells) override
    {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // SQLite numbers parameters from 1. Nulls must be bound explicitly, because bindings
            // survive sqlite3_reset and the previous row's text would otherwise remain.
            const int p = int(i) + 1;
            // The cells stay put until sqlite3_step below has copied them.
            const int rc = cells[i] ? sqlite3_bind_text(m_insert, p, cells[i]->data(), int(cells[i]->size()),
                                                        SQLITE_STATIC)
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
        // Cleared, like m_open below, so that the destructor neither finalizes the statement twice
        // nor rolls back again.
        m_insert = nullptr;
        m_open = false;
        if (exec(m_db, "COMMIT"))
            return true;
        // A failed COMMIT can leave the transaction open, which would make the next table's BEGIN
        // fail.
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
    // Listed only once committed, so a failed load can be tried again.
    m_tables << copy.name();
    return copy.name();
}

} // namespace catalogue
