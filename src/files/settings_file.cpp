#include "files/settings_file.h"

#include "files/regular_file.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

namespace files {

namespace {
// A settings file is a few lines and the reading places (a thousand at most, each well under a
// few kilobytes); anything larger is not ours.
constexpr qint64 kMaxSettingsBytes = qint64{16} * 1024 * 1024;
} // namespace

HostPath SettingsFile::defaultPath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return HostPath(config + QStringLiteral("/tarvolin/settings.ini"));
}

SettingsFile SettingsFile::load(const HostPath& path)
{
    SettingsFile out;
    const auto bytes = readRegularFile(path, kMaxSettingsBytes);
    if (!bytes)
        return out;
    QString group;
    const QString text = QString::fromUtf8(*bytes);
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            group = line.mid(1, line.size() - 2).trimmed().toString();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed().toString();
        const QString key = group.isEmpty() || group == QLatin1String("General") ? name : group + u'/' + name;
        out.m_values[key] = line.mid(eq + 1).trimmed().toString();
    }
    return out;
}

bool SettingsFile::save(const HostPath& path) const
{
    if (!QDir().mkpath(QFileInfo(path.path()).absolutePath()))
        return false;
    std::map<QString, std::map<QString, QString>> groups;
    for (const auto& [key, value] : m_values) {
        const qsizetype slash = key.indexOf(u'/');
        groups[slash < 0 ? QStringLiteral("General") : key.left(slash)][key.mid(slash + 1)] = value;
    }
    QByteArray out;
    for (const auto& [group, values] : groups) {
        if (!out.isEmpty())
            out += '\n';
        out += '[' + group.toUtf8() + "]\n";
        for (const auto& [name, value] : values)
            out += name.toUtf8() + '=' + value.toUtf8() + '\n';
    }
    // Written aside and renamed into place: a crash never leaves half a file.
    QSaveFile file(path.path());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(out);
    return file.commit();
}

bool SettingsFile::change(const HostPath& path, const std::function<void(SettingsFile&)>& edit,
                          SettingsFile* merged)
{
    (void)QDir().mkpath(QFileInfo(path.path()).absolutePath());
    // Another run of the program may be between its read and its write; its lock is short.
    // A lock that cannot be had (a read-only folder, a run that hangs) does not stop the save.
    QLockFile lock(path.path() + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    (void)lock.tryLock(2000);
    SettingsFile settings = load(path);
    edit(settings);
    const bool saved = settings.save(path);
    if (merged)
        *merged = std::move(settings);
    return saved;
}

std::optional<QString> SettingsFile::value(const QString& key) const
{
    const auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

void SettingsFile::setValue(const QString& key, const QString& value) { m_values[key] = value; }

void SettingsFile::remove(const QString& key) { m_values.erase(key); }

std::map<QString, QString> SettingsFile::group(const QString& name) const
{
    const QString prefix = name + u'/';
    std::map<QString, QString> out;
    for (auto it = m_values.lower_bound(prefix); it != m_values.end() && it->first.startsWith(prefix); ++it)
        out.insert(out.end(), *it);
    return out;
}

} // namespace files
