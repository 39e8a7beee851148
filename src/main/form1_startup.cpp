// The start-up list, read while Qt connects to the display and the window is built; and the
// word on a CD that cannot be read.
#include "main/form1.h"

#include "catalogue/catalogue_early.h"
#include "common/app_values.h"
#include "common/config.h"
#include "common/contracts.h"
#include "files/dos_path.h"
#include "files/file_access.h"
#include "platform/message_box.h"

#include <QEvent>
#include <QTimer>
#include <utility>

using namespace common;

namespace {

bool isDriveLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// A path as a message shows it: a long one (a configuration value may run to 4,096 characters)
// by its start and its end.
QString shownPath(const QString& path)
{
    constexpr qsizetype kLongest = 160;
    if (path.size() <= kLongest)
        return path;
    return path.left(kLongest / 2) + QStringLiteral("...") + path.right(kLongest / 2 - 3);
}

// Shows the message once, when the window it watches has first been shown.
class AfterFirstShow : public QObject {
public:
    AfterFirstShow(QWidget* window, QString message) : QObject(window), m_message(std::move(message))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            // Once the show has run its course, so that the box stands over the window.
            QTimer::singleShot(0, this, [this] {
                platform::MsgBox(m_message);
                deleteLater();
            });
        }
        return QObject::eventFilter(watched, e);
    }

private:
    QString m_message;
};

} // namespace

std::optional<QString> Form1::cdUnreadableMessage(const QString& cdRoot)
{
    // An empty root is the current directory, which is there.
    if (cdRoot.isEmpty())
        return std::nullopt;
    const bool lettered = cdRoot.size() >= 2 && cdRoot[1] == u':' && isDriveLetter(cdRoot[0]);
    const QString where = lettered
                              ? QStringLiteral("The CD in drive %1: cannot be read.").arg(cdRoot[0].toUpper())
                              : QStringLiteral("The CD in %1 cannot be read.").arg(shownPath(cdRoot));
    QString why;
    if (lettered) {
        const QChar drive = cdRoot[0].toUpper();
        const files::DriveMap& map = files::driveMap();
        if (!map.has(drive))
            why = QStringLiteral("No folder or CD image is set up as drive %1:.").arg(drive);
        else if (const QString failure = map.imageFailure(drive); !failure.isEmpty())
            why = QStringLiteral("Its image %1 %2.").arg(shownPath(map.root(drive).path()), failure);
    }
    if (why.isEmpty()) {
        const files::DosPath root(cdRoot);
        const files::EntryKind kind = files::entryKind(root);
        if (kind == files::EntryKind::Directory)
            return std::nullopt;
        const std::optional<files::HostPath> host = files::hostPath(root);
        const QString folder = lettered && host && !host->isEmpty()
                                   ? QStringLiteral("%1 (%2)").arg(shownPath(cdRoot), shownPath(host->path()))
                                   : shownPath(cdRoot);
        why = kind == files::EntryKind::File ? QStringLiteral("%1 is a file, not a folder.").arg(folder)
                                             : QStringLiteral("The folder %1 does not exist.").arg(folder);
    }
    return where + QStringLiteral("\r\n") + why;
}

void Form1::nameUnreadableCd()
{
    // A configuration that failed has said so already; its paths name nothing in particular.
    if (!configuredInstallDir(StartDir))
        return;
    if (const std::optional<QString> message = cdUnreadableMessage(CdRoot))
        new AfterFirstShow(this, *message);
}

void Form1::readCatalogueEarly()
{
    // The catalogue file and record source that Form_Load opens, found as it finds them. Only
    // where the configuration reads cleanly: when ReadConfig has a failure to report, the user
    // reads it first, and Form_Load opens the catalogue itself after that message.
    const QString startDir = rtrim(files::currentDirectory().text()).toLower();
    const std::optional<QString> installDir = configuredInstallDir(startDir);
    if (installDir)
        if (const auto host = files::hostPath(files::DosPath(*installDir + kDatabaseFile)))
            catalogue::startEarlyRead(*host, kTable);
}
