#pragma once
// The program's own settings between runs: a small INI file (groups and key=value lines, as
// QSettings writes them) under $XDG_CONFIG_HOME/tarvolin/. Read by the safe reader, so a pipe
// or device in its place is no settings at all; written only when a setting changes, and then
// only with what changed, merged into the file as it stands: two programs running at once each
// keep the other's changes.
#include <QString>
#include <functional>
#include <map>
#include <optional>

namespace files {

class SettingsFile {
public:
    // $XDG_CONFIG_HOME/tarvolin/settings.ini (~/.config when the variable is unset).
    static QString defaultPath();

    // What the file holds; empty when it is missing, unreadable, too large or not a file.
    static SettingsFile load(const QString& path);
    // Writes every value, replacing the file whole under a temporary name; makes the folder if
    // need be.
    bool save(const QString& path) const;
    // Reads the file as it stands now, lets `edit` make this run's changes to it and writes the
    // result whole, while no other program of ours does the same. The merged values go to
    // `merged` even when they could not be written.
    static bool change(const QString& path, const std::function<void(SettingsFile&)>& edit,
                       SettingsFile* merged = nullptr);

    // Keys are "group/name".
    std::optional<QString> value(const QString& key) const;
    void setValue(const QString& key, const QString& value);
    void remove(const QString& key);
    // Every "group/name" key of one group with its value, in key order.
    std::map<QString, QString> group(const QString& name) const;

private:
    std::map<QString, QString> m_values;
};

} // namespace files
