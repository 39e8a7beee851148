/*
 * Builds the disk state the tests run on: a SQLite catalogue, plain files, and a temporary tree
 * whose two halves stand in for C: and D:. An Installation switches the process's drive map and
 * current directory in its constructor and puts both back in its destructor, so overlapping
 * lifetimes must nest. Its write methods turn a name into a host path and pass it to the free
 * functions, dropping the success flag they return.
 */
#include "fixtures.h"

#include "files/dos_path.h"
#include "table_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace testing_support {

bool writeCatalogue(const QString& path, const std::vector<Game>& games)
{
    QString error;
    return samplegen::writeTable(
        path,
        {"Title", "Category", "Winordos", "Released", "Overview", "Walkthru", "Cheats", "Utilities", "Rating",
         "Publisher"},
        games.size(),
        [&](std::size_t i) {
            // Game has no Released or Rating member, so each row gets the same two constants at
            // their places in the column order.
            const Game& g = games[i];
            return samplegen::Row{g.title,    g.category, g.winordos,  QStringLiteral("1996"), g.overview,
                                  g.walkthru, g.cheats,   g.utilities, QStringLiteral("4"),    g.publisher};
        },
        error);
}

bool execSql(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    // A failed sqlite3_open usually still hands back a handle that must be closed; closing null
    // does nothing.
    sqlite3_close(db);
    return ok;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readBack(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

Installation::Installation() : m_previousDir(QDir::currentPath()), m_previousMap(files::driveMap())
{
    QDir root(m_dir.path());
    root.mkpath(QStringLiteral("c/VELMARO"));
    root.mkpath(QStringLiteral("cd"));
    files::DriveMap map;
    map.set(u'C', files::HostPath(root.filePath(QStringLiteral("c"))));
    map.set(u'D', files::HostPath(root.filePath(QStringLiteral("cd"))));
    files::setDriveMap(map);
    QDir::setCurrent(install());
}

Installation::~Installation()
{
    // Leaves the tree before m_dir, destroyed after this body, removes it.
    QDir::setCurrent(m_previousDir);
    files::setDriveMap(m_previousMap);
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

bool aProcessWorksIn(const QString& dir)
{
    // An empty root would make the prefix below "/", which matches any absolute working directory.
    if (dir.isEmpty())
        return false;
    const QString root = QDir::cleanPath(dir);
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Names such as "self" convert to 0.
        if (pid.toLongLong() <= 0)
            continue;
        const QString cwd =
            QFileInfo(QStringLiteral("/proc/") + pid + QStringLiteral("/cwd")).symLinkTarget();
        // The added slash keeps /tmp/ab from counting as below /tmp/a.
        if (cwd == root || cwd.startsWith(root + u'/'))
            return true;
    }
    return false;
}

} // namespace testing_support
