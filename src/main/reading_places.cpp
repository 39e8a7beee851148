#include "main/reading_places.h"

#include "files/dos_path.h"
#include "files/file_access.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <vector>

namespace {

const QString kGroup = QStringLiteral("Places");
// No real path is longer; a catalogue value of megabytes makes no place worth keeping.
constexpr qsizetype kLongestKey = 8192;

// The path percent-encoded, so that no '=', blank, ';', '#', '[' or line end of a CD name can
// change how the line reads.
QString keyOf(const QString& dosPath)
{
    return kGroup + u'/' + QString::fromLatin1(dosPath.toUtf8().toPercentEncoding("\\:"));
}

// "line size modified left", all whole numbers.
QString placeText(qsizetype line, qint64 size, qint64 modified, qint64 left)
{
    return QStringLiteral("%1 %2 %3 %4").arg(line).arg(size).arg(modified).arg(left);
}

template<typename Place> std::optional<Place> parsePlace(const QString& text)
{
    const QStringList parts = text.split(u' ');
    if (parts.size() != 4)
        return std::nullopt;
    qint64 numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toLongLong(&ok);
        if (!ok || numbers[i] < 0)
            return std::nullopt;
    }
    return Place{qsizetype(numbers[0]), numbers[1], numbers[2], numbers[3]};
}

} // namespace

std::optional<ReadingPlaces::Document> ReadingPlaces::identify(const QString& dosPath)
{
    const auto file = files::openForReading(dosPath);
    if (!file)
        return std::nullopt;
    Document d{dosPath.toUpper(), file->size(), 0};
    // A file inside an image has the image's time: a changed image may have changed it.
    const QString host = files::hostPath(dosPath);
    for (QString at = host; !at.isEmpty(); at = QFileInfo(at).path()) {
        const QFileInfo info(at);
        if (info.isFile()) {
            d.modified = info.lastModified().toMSecsSinceEpoch();
            break;
        }
        if (at == info.path() || !files::isInImage(host))
            break;
    }
    return d;
}

void ReadingPlaces::read(const files::SettingsFile& settings)
{
    m_places.clear();
    for (const auto& [key, text] : settings.group(kGroup))
        if (const auto place = parsePlace<Place>(text))
            m_places.emplace(key, *place);
}

qsizetype ReadingPlaces::lineOf(const Document& document) const
{
    const auto it = m_places.find(keyOf(document.path));
    if (it == m_places.end() || it->second.size != document.size || it->second.modified != document.modified)
        return 0;
    return it->second.line;
}

void ReadingPlaces::leave(const Document& document, qsizetype line, const QString& settingsPath)
{
    const QString key = keyOf(document.path);
    if (key.size() > kLongestKey)
        return;
    const auto it = m_places.find(key);
    // The top of a document is no place to keep.
    if (line <= 0 ? it == m_places.end() : lineOf(document) == line)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    files::SettingsFile merged;
    files::SettingsFile::change(
        settingsPath,
        [&](files::SettingsFile& settings) {
            if (line <= 0) {
                settings.remove(key);
                return;
            }
            settings.setValue(key, placeText(line, document.size, document.modified, now));
            // The least recently left go first once there are too many.
            std::vector<std::pair<qint64, QString>> kept;
            for (const auto& [k, text] : settings.group(kGroup))
                if (const auto place = parsePlace<Place>(text))
                    kept.emplace_back(place->left, k);
            if (kept.size() <= size_t(kMost))
                return;
            std::sort(kept.begin(), kept.end());
            for (size_t i = 0; i < kept.size() - size_t(kMost); ++i)
                settings.remove(kept[i].second);
        },
        &merged);
    // What another run has left meanwhile is known from now on as well.
    read(merged);
}
