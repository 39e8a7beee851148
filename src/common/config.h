#pragma once
#include <QString>
#include <QtGlobal>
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
// With `keep` set, a value keeps only its first `keep` bytes (the rest is passed over).
ConfigValues readConfigValues(QIODevice& file, qsizetype keep = -1);

// No real path is longer; a longer configuration value names nothing.
constexpr qsizetype kMaxConfigValueChars = 4096;

// Reads StartDir + "\velmaro.ini" into CdRoot and InstallDir; reports a failure itself.
void ReadConfig();

// The InstallDir that ReadConfig would set for this StartDir, read without a word; nullopt
// where it would report a failure.
std::optional<QString> configuredInstallDir(const QString& startDir);

} // namespace common
