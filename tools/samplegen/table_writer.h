#pragma once
// Writes SQLite catalogues: the sample's, the tests' and the benchmarks'.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace samplegen {

// A row of the catalogue; nullopt is a NULL value.
using Row = std::vector<std::optional<QString>>;

// Writes a fresh SQLite file holding the table "tarvolin", every column TEXT, its rows taken
// in order from rowAt(0) to rowAt(rows - 1), so that no caller has to hold them all. The file
// takes its name only when complete.
bool writeTable(const QString& path, const QStringList& columns, std::size_t rows,
                const std::function<Row(std::size_t)>& rowAt, QString& error);

} // namespace samplegen
