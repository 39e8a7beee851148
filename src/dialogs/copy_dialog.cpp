#include "dialogs/copy_dialog.h"

#include "platform/message_box.h"
#include "platform/pointer.h"
#include "platform/screen.h"

#include <QDialog>
#include <QLineEdit>

namespace {

constexpr qsizetype kNamesShown = 20;

// The screen-wide hourglass for as long as the copy runs.
class ScreenHourglass {
public:
    ScreenHourglass() { platform::pointers().setScreen(platform::Pointer::Hourglass); }
    ~ScreenHourglass() { platform::pointers().setScreen(platform::Pointer::Default); }
    ScreenHourglass(const ScreenHourglass&) = delete;
    ScreenHourglass& operator=(const ScreenHourglass&) = delete;
};

} // namespace

QString copyFailureMessage(const QString& path, const QStringList& failed)
{
    QString text = QStringLiteral("These files could not be copied to ") + path + QStringLiteral(":");
    for (qsizetype i = 0; i < failed.size() && i < kNamesShown; ++i)
        text += QStringLiteral("\r\n") + failed[i];
    if (failed.size() > kNamesShown)
        text += QStringLiteral("\r\n... and %1 more").arg(failed.size() - kNamesShown);
    return text;
}

QString directoryFailureMessage(const QString& path)
{
    return QStringLiteral("The directory ") + path +
           QStringLiteral(" does not exist and could not be created.\r\n"
                          "The directory above it must exist and allow writing.\r\n"
                          "Nothing was copied.");
}

void CopyToDestination(const CopyDialog& dialog)
{
    const std::optional<QString> path = common::CheckDestination(dialog.pathBox->text());
    if (!path) {
        platform::MsgBox(QStringLiteral("Invalid path !"));
        dialog.pathBox->setText(dialog.defaultDestination);
        return;
    }
    // Reported rather than claimed as copied: a directory that is not there holds no copies.
    if (!common::MakeDestination(*path)) {
        platform::MsgBox(directoryFailureMessage(*path));
        return;
    }
    QStringList failed;
    {
        const ScreenHourglass hourglass;
        failed = common::CopyFilesTo(*path, dialog.files ? dialog.files() : std::vector<common::CopyFile>{});
    }
    if (!failed.isEmpty()) {
        platform::MsgBox(copyFailureMessage(*path, failed));
        return;
    }
    platform::MsgBox(QStringLiteral("Files copied successfully to: ") + *path);
    if (dialog.closeAfterCopy)
        dialog.closeAfterCopy();
}

CentreOnActivation::CentreOnActivation(QDialog* dialog)
    : PlaceWhenShown(dialog, platform::centredOnScreen)
{
}
