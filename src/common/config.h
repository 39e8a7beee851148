#pragma once
#include <QString>
#include <optional>

class QIODevice;

namespace common {

// The configuration file's two values as read, before trailing blanks are removed.
struct ConfigValues {
    std::optional<QString> cdRoot;
    std::optional<QString> installDir;
};

// Reads at most two values: a value ends at a comma or a line end, blanks before it are
// skipped, a value opened by a double quote runs to the next one. Stops after the second.
ConfigValues readConfigValues(QIODevice& file);

// Reads StartDir + "\velmaro.ini" into CdRoot and InstallDir; reports a failure itself.
void ReadConfig();

} // namespace common
