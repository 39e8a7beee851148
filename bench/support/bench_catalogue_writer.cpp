#include "bench_support.h"

#include <QFile>

#include <sqlite3.h>

namespace bench {

QString catalogueTitle(int row, int rows)
{
    static const char* const kWords[] = {"Harbour", "Lights", "Zeppelin", "Goblin", "Pinball",
                                         "Castle",  "Desert", "Comet",    "Harvest", "Quest"};
    if (row == rows)
        return QStringLiteral("Velma's Revenge %1").arg(rows);
    return QStringLiteral("%1 %2 %3").arg(QLatin1String(kWords[row % 10]), QLatin1String(kWords[(row / 10) % 10])).arg(row);
}

bool writeCatalogue(const QString& path, const CatalogueShape& shape)
{
    static const char* const kCategories[] = {"Action", "Adventure", "Arcade",  "Mind",  "Puzzle",
                                              "Role Playing", "Simulation", "Sports", "Strategy"};
    static const char* const kPublishers[] = {"Quillon Soft", "D'Arcy & Sons", "Marrow Games",
                                              "Blue Fen Interactive", "Kestrel Works"};
    QFile::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = sqlite3_exec(db,
                           "CREATE TABLE tarvolin (Title TEXT, Category TEXT, Winordos TEXT, "
                           "Released TEXT, Overview TEXT, Walkthru TEXT, Cheats TEXT, Utilities TEXT, "
                           "Rating TEXT, Publisher TEXT, Players TEXT, Notes TEXT); BEGIN;",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO tarvolin VALUES (?,?,?,?,?,?,?,?,?,?,?,?)", -1,
                                  &insert, nullptr) == SQLITE_OK;
    for (int i = 1; ok && i <= shape.rows; ++i) {
        const QString file = QStringLiteral("g%1").arg(i, 7, 10, QLatin1Char('0'));
        const QString cells[12] = {
            catalogueTitle(i, shape.rows),
            QLatin1String(kCategories[i % 9]),
            QLatin1String(i % 3 ? "DOS" : "Win"),
            QString::number(1985 + i % 12),
            shape.overview.isEmpty() ? file : shape.overview,
            i % 4 ? file : QString(),
            i % 5 ? file : QString(),
            i % 7 ? QString() : file.toUpper(),
            QString::number(i % 5 + 1),
            QLatin1String(kPublishers[i % 5]),
            QString::number(i % 4 + 1),
            QStringLiteral("Hints for levels 1 to %1").arg(i % 30 + 2),
        };
        for (int c = 0; c < 12; ++c) {
            const QByteArray utf8 = cells[c].toUtf8();
            sqlite3_bind_text(insert, c + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

} // namespace bench
