/*
 * Streams rows into a one-table SQLite database under a temporary name, then moves it to its final
 * path. Rows are fetched one at a time and go through a single prepared INSERT inside one
 * transaction. Errors come back as text in the caller's string, and a failed run can leave the
 * .partial file, which the next run deletes before it starts.
 */
#include "table_writer.h"

#include <QFile>
#include <sqlite3.h>

namespace samplegen {
namespace {

QString quotedIdentifier(const QString& name)
{
    QString s = name;
    // A quote inside a name is doubled, so a"b becomes "a""b" and cannot end the identifier early.
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

// Closes the connection on every way out of the scope; closing a null handle does nothing.
struct Db {
    sqlite3* handle = nullptr;
    ~Db() { sqlite3_close(handle); }
};

bool exec(sqlite3* db, const QString& sql, QString& error)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        error = QString::fromUtf8(message ? message : "unknown SQLite error");
        // SQLite allocated the message, so it is freed here, after the copy into error.
        sqlite3_free(message);
        return false;
    }
    return true;
}

} // namespace

bool writeTable(const QString& path, const QStringList& columns, std::size_t rows,
                const std::function<Row(std::size_t)>& rowAt, QString& error)
{
    const QString partial = path + QStringLiteral(".partial");
    QFile::remove(partial);
    {
        // The inner block ends the connection before the file is renamed below.
        Db db;
        if (sqlite3_open(QFile::encodeName(partial).constData(), &db.handle) != SQLITE_OK) {
            error = QStringLiteral("cannot create %1").arg(partial);
            return false;
        }
        QStringList declared, marks;
        for (const QString& c : columns) {
            declared << quotedIdentifier(c) + QStringLiteral(" TEXT");
            marks << QStringLiteral("?");
        }
        // Without the explicit transaction, SQLite would commit after each INSERT, which is far
        // slower for many rows.
        if (!exec(db.handle, QStringLiteral("CREATE TABLE tarvolin (%1)").arg(declared.join(u", ")), error) ||
            !exec(db.handle, QStringLiteral("BEGIN"), error))
            return false;
        sqlite3_stmt* insert = nullptr;
        const QByteArray sql =
            QStringLiteral("INSERT INTO tarvolin VALUES (%1)").arg(marks.join(u", ")).toUtf8();
        if (sqlite3_prepare_v2(db.handle, sql.constData(), -1, &insert, nullptr) != SQLITE_OK) {
            error = QString::fromUtf8(sqlite3_errmsg(db.handle));
            return false;
        }
        for (std::size_t r = 0; r < rows; ++r) {
            const Row row = rowAt(r);
            // A statement that has been stepped must be reset before it is bound again. Reset
            // keeps the old bindings, so rowAt has to give one value per column.
            sqlite3_reset(insert);
            for (std::size_t c = 0; c < row.size(); ++c) {
                // SQLite numbers parameters from 1, so row[0] goes to the first mark.
                const int at = int(c) + 1;
                if (row[c]) {
                    const QByteArray utf8 = row[c]->toUtf8();
                    // SQLITE_TRANSIENT makes SQLite copy the bytes, as utf8 is gone before the
                    // step below.
                    sqlite3_bind_text(insert, at, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
                } else {
                    sqlite3_bind_null(insert, at);
                }
            }
            if (sqlite3_step(insert) != SQLITE_DONE) {
                error = QString::fromUtf8(sqlite3_errmsg(db.handle));
                sqlite3_finalize(insert);
                return false;
            }
        }
        sqlite3_finalize(insert);
        if (!exec(db.handle, QStringLiteral("COMMIT"), error))
            return false;
    }
    // QFile::rename does not overwrite, so the old file has to be removed first.
    QFile::remove(path);
    if (!QFile::rename(partial, path)) {
        error = QStringLiteral("cannot move %1 to %2").arg(partial, path);
        return false;
    }
    return true;
}

} // namespace samplegen
