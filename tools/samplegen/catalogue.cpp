#include "samplegen.h"

#include <QFile>
#include <sqlite3.h>

namespace samplegen {

bool parseCatalogue(const QString& text, Catalogue& out, QString& error)
{
    out = {};
    std::vector<Row> records;
    std::vector<int> recordLines;
    qsizetype i = 0;
    int line = 1;
    const qsizetype n = text.size();
    auto atLineEnd = [&](qsizetype at) {
        return at >= n || text[at] == u'\n' || (text[at] == u'\r' && at + 1 < n && text[at + 1] == u'\n');
    };
    auto skipLineEnd = [&] {
        if (i < n && text[i] == u'\r')
            ++i;
        if (i < n && text[i] == u'\n') {
            ++i;
            ++line;
        }
    };
    while (i < n) {
        if (text[i] == u'#' || atLineEnd(i)) {  // a comment or an empty line
            while (!atLineEnd(i))
                ++i;
            skipLineEnd();
            continue;
        }
        Row row;
        const int firstLine = line;
        for (;;) {
            if (i < n && text[i] == u'"') {
                QString value;
                ++i;
                for (;;) {
                    if (i >= n) {
                        error = QStringLiteral("line %1: a quoted value does not end").arg(firstLine);
                        return false;
                    }
                    if (text[i] == u'"') {
                        if (i + 1 < n && text[i + 1] == u'"') {
                            value += u'"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (text[i] == u'\n')
                        ++line;
                    value += text[i++];
                }
                if (!atLineEnd(i) && text[i] != u',') {
                    error = QStringLiteral("line %1: text after a closing quote").arg(line);
                    return false;
                }
                row.push_back(value);
            } else {
                const qsizetype start = i;
                while (!atLineEnd(i) && text[i] != u',') {
                    if (text[i] == u'"') {
                        error = QStringLiteral("line %1: a quote inside an unquoted value").arg(line);
                        return false;
                    }
                    ++i;
                }
                if (i == start)
                    row.push_back(std::nullopt);
                else
                    row.push_back(text.mid(start, i - start));
            }
            if (i < n && text[i] == u',') {
                ++i;
                continue;
            }
            skipLineEnd();
            break;
        }
        records.push_back(std::move(row));
        recordLines.push_back(firstLine);
    }
    if (records.empty()) {
        error = QStringLiteral("no header line");
        return false;
    }
    for (const auto& name : records.front()) {
        if (!name || name->isEmpty()) {
            error = QStringLiteral("line %1: a column without a name").arg(recordLines.front());
            return false;
        }
        out.columns << *name;
    }
    for (std::size_t r = 1; r < records.size(); ++r) {
        if (records[r].size() != std::size_t(out.columns.size())) {
            error = QStringLiteral("line %1: %2 fields, the header has %3")
                        .arg(recordLines[r])
                        .arg(records[r].size())
                        .arg(out.columns.size());
            return false;
        }
        out.rows.push_back(std::move(records[r]));
    }
    return true;
}

namespace {

QString quotedIdentifier(const QString& name)
{
    QString s = name;
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

struct Db {
    sqlite3* handle = nullptr;
    ~Db() { sqlite3_close(handle); }
};

bool exec(sqlite3* db, const QString& sql, QString& error)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        error = QString::fromUtf8(message ? message : "unknown SQLite error");
        sqlite3_free(message);
        return false;
    }
    return true;
}

} // namespace

bool writeDatabase(const Catalogue& catalogue, const QString& path, QString& error)
{
    const QString partial = path + QStringLiteral(".partial");
    QFile::remove(partial);
    {
        Db db;
        if (sqlite3_open(QFile::encodeName(partial).constData(), &db.handle) != SQLITE_OK) {
            error = QStringLiteral("cannot create %1").arg(partial);
            return false;
        }
        QStringList columns, marks;
        for (const QString& c : catalogue.columns) {
            columns << quotedIdentifier(c) + QStringLiteral(" TEXT");
            marks << QStringLiteral("?");
        }
        if (!exec(db.handle, QStringLiteral("CREATE TABLE tarvolin (%1)").arg(columns.join(u", ")), error) ||
            !exec(db.handle, QStringLiteral("BEGIN"), error))
            return false;
        sqlite3_stmt* insert = nullptr;
        const QByteArray sql = QStringLiteral("INSERT INTO tarvolin VALUES (%1)").arg(marks.join(u", ")).toUtf8();
        if (sqlite3_prepare_v2(db.handle, sql.constData(), -1, &insert, nullptr) != SQLITE_OK) {
            error = QString::fromUtf8(sqlite3_errmsg(db.handle));
            return false;
        }
        for (const Row& row : catalogue.rows) {
            sqlite3_reset(insert);
            for (std::size_t c = 0; c < row.size(); ++c) {
                const int at = int(c) + 1;
                if (row[c]) {
                    const QByteArray utf8 = row[c]->toUtf8();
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
    QFile::remove(path);
    if (!QFile::rename(partial, path)) {
        error = QStringLiteral("cannot move %1 to %2").arg(partial, path);
        return false;
    }
    return true;
}

} // namespace samplegen
