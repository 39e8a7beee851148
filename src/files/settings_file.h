#pragma once
// The program's own settings between runs: a small INI file (groups and key=value lines, as
// QSettings writes them) under $XDG_CONFIG_HOME/tarvolin/. Read by the safe reader, so a pipe
// or device in its place is no settings at all; written only when a setting changes.
#include "files/paths.h"

#include <QString>
#include <map>
#include <optional>

namespace files {

class SettingsFile {
public:
    // $XDG_CONFIG_HOME/tarvolin/settings.ini (~/.config when the variable is unset).
    static HostPath defaultPath();

    // What the file holds; empty when it is missing, unreadable, too large or not a file.
    static SettingsFile load(const HostPath& path);
    // Writes every value, replacing the file whole; makes the folder if need be.
    bool save(const HostPath& path) const;

    // Keys are "group/name".
    std::optional<QString> value(const QString& key) const;
    void setValue(const QString& key, const QString& value);

private:
    std::map<QString, QString> m_values;
};

} // namespace files
