#include "fixtures.h"

#include "platform/dos_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace testing_support {

bool writeCatalogue(const QString& path, const std::vector<Game>& games)
{
    QFile::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = sqlite3_exec(db,
                           "CREATE TABLE tarvolin (Title TEXT, Category TEXT, Winordos TEXT, "
                           "Released TEXT, Overview TEXT, Walkthru TEXT, Cheats TEXT, "
                           "Utilities TEXT, Rating TEXT, Publisher TEXT); BEGIN;",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO tarvolin VALUES (?,?,?,?,?,?,?,?,?,?)", -1,
                                  &insert, nullptr) == SQLITE_OK;
    for (const Game& g : games) {
        if (!ok)
            break;
        const Cell cells[] = {g.title, g.category, g.winordos, QStringLiteral("1996"), g.overview,
                              g.walkthru, g.cheats, g.utilities, QStringLiteral("4"), g.publisher};
        for (int i = 0; i < 10; ++i) {
            if (cells[i]) {
                const QByteArray utf8 = cells[i]->toUtf8();
                sqlite3_bind_text(insert, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_null(insert, i + 1);
            }
        }
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

bool execSql(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

Installation::Installation()
    : m_previousDir(QDir::currentPath()), m_previousMap(platform::fs::driveMap())
{
    QDir root(m_dir.path());
    root.mkpath(QStringLiteral("c/VELMARO"));
    root.mkpath(QStringLiteral("cd"));
    platform::fs::DriveMap map;
    map.set(u'C', root.filePath(QStringLiteral("c")));
    map.set(u'D', root.filePath(QStringLiteral("cd")));
    platform::fs::setDriveMap(map);
    QDir::setCurrent(install());
}

Installation::~Installation()
{
    QDir::setCurrent(m_previousDir);
    platform::fs::setDriveMap(m_previousMap);
}

QString Installation::cd(const QString& relative) const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("cd/") + relative);
}

QString Installation::install(const QString& relative) const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("c/VELMARO/") + relative);
}

void Installation::writeConfig(const QByteArray& content)
{
    writeFile(install(QStringLiteral("velmaro.ini")), content);
}

void Installation::writeCatalogue(const std::vector<Game>& games)
{
    testing_support::writeCatalogue(install(QStringLiteral("TARVOLIN.MDB")), games);
}

void Installation::writeCdFile(const QString& relative, const QByteArray& bytes)
{
    writeFile(cd(relative), bytes);
}

} // namespace testing_support
