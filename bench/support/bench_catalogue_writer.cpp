/*
 * Computes each row from its number and the requested shape alone, so equal shapes give equal rows
 * in every run. The row callback counts from 0 and shifts to 1, and that number picks the title,
 * cycles through the lists and decides which file fields stay empty.
 */
#include "bench_support.h"

#include "table_writer.h"

#include <algorithm>

namespace bench {

QString catalogueTitle(int row, int rows)
{
    static const char* const kWords[] = {"Harbour", "Lights", "Zeppelin", "Goblin",  "Pinball",
                                         "Castle",  "Desert", "Comet",    "Harvest", "Quest"};
    if (row == rows)
        return QStringLiteral("Velma's Revenge %1").arg(rows);
    // The units digit picks the first word and the tens digit the second: row 12 of 100 becomes
    // Zeppelin Lights 12.
    return QStringLiteral("%1 %2 %3")
        .arg(QLatin1String(kWords[row % 10]), QLatin1String(kWords[(row / 10) % 10]))
        .arg(row);
}

bool writeCatalogue(const QString& path, const CatalogueShape& shape)
{
    static const char* const kCategories[] = {"Action",       "Adventure",  "Arcade", "Mind",    "Puzzle",
                                              "Role Playing", "Simulation", "Sports", "Strategy"};
    static const char* const kPublishers[] = {"Quillon Soft", "D'Arcy & Sons", "Marrow Games",
                                              "Blue Fen Interactive", "Kestrel Works"};
    QString error;
    // A negative row count is raised to 0 first, since the cast would turn it into a huge unsigned
    // one.
    return samplegen::writeTable(
        path,
        {"Title", "Category", "Winordos", "Released", "Overview", "Walkthru", "Cheats", "Utilities", "Rating",
         "Publisher", "Players", "Notes"},
        std::size_t(std::max(shape.rows, 0)),
        [&](std::size_t r) {
            const int i = int(r) + 1;
            const QString file = QStringLiteral("g%1").arg(i, 7, 10, QLatin1Char('0'));
            // Row 28, for example, has no walkthrough name but does get the utilities name
            // G0000028, in capitals.
            return samplegen::Row{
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
        },
        error);
}

} // namespace bench
