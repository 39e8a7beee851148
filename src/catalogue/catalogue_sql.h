#pragma once
// Small SQL helpers shared by the catalogue engine's files; not for use outside them.
#include "catalogue/catalogue.h"

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

namespace catalogue::sql {

inline QByteArray quoteId(const QString& name)
{
    QByteArray s = name.toUtf8();
    s.replace('"', "\"\"");
    return '"' + s + '"';
}

// What follows the statement may be blanks and semicolons only: a second statement is bad
// SQL here, as it is to Jet.
inline bool onlyBlanksAfter(const char* tail)
{
    for (; tail && *tail; ++tail) {
        if (*tail != ';' && *tail != ' ' && *tail != '\t' && *tail != '\r' && *tail != '\n')
            return false;
    }
    return true;
}

inline bool isSelectText(const QString& source)
{
    static const QString kSelect = QStringLiteral("select");
    if (!source.startsWith(kSelect, Qt::CaseInsensitive))
        return false;
    if (source.size() == kSelect.size())
        return true;
    const QChar next = source.at(kSelect.size());
    return !(next.isLetterOrNumber() || next == u'_');
}

inline bool exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}
inline bool exec(sqlite3* db, const QByteArray& sql) { return exec(db, sql.constData()); }

struct Statement {
    sqlite3_stmt* st = nullptr;
    ~Statement() { sqlite3_finalize(st); }
    bool prepare(sqlite3* db, const QByteArray& sql)
    {
        const char* tail = nullptr;
        return sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, &tail) == SQLITE_OK && st &&
               onlyBlanksAfter(tail);
    }
};

// The search table's module, registered on every catalogue's connection with the catalogue's
// Search as its data (catalogue_search.cpp).
extern const char* const kSearchModule;
extern const sqlite3_module kSearchTableModule;

} // namespace catalogue::sql
