#include "files/settings_file.h"

#include "files/regular_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace files {

namespace {
// A settings file is a few lines; anything larger is not ours.
constexpr qint64 kMaxSettingsBytes = 64 * 1024;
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

std::optional<QString> SettingsFile::value(const QString& key) const
{
    const auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

void SettingsFile::setValue(const QString& key, const QString& value)
{
    m_values[key] = value;
}

} // namespace files
