#include "dialogs/copy_dialog.h"

#include "platform/ending_signals.h"
#include "platform/event_pump.h"
#include "platform/message_box.h"
#include "platform/pointer.h"
#include "platform/screen.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QWindow>

namespace {

constexpr qsizetype kNamesShown = 20;

// While a copy runs, events run between its files so that the windows repaint; what the user
// does in that time (clicks, keys, the dialog's window frame's close) is dropped rather than
// kept for later, when it would start a second copy or close a dialog that has just reported.
// The main window is blocked by the modal dialog already. The program's ending still closes
// the dialog: its close cannot be told from the frame's, so it passes once an ending signal
// has come.
class InputHeld : public QObject {
public:
    explicit InputHeld(QWidget* dialog) : m_dialog(dialog)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputHeld() override { QCoreApplication::instance()->removeEventFilter(this); }
    InputHeld(const InputHeld&) = delete;
    InputHeld& operator=(const InputHeld&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::Drop: return true;
        case QEvent::Close:
            if (!m_dialog || (watched != m_dialog && watched != m_dialog->windowHandle()) ||
                platform::EndingSignals::caught() != 0)
                return false;
            e->ignore(); // refused, so the window system keeps the window
            return true;
        default: return false;
        }
    }

private:
    QPointer<QWidget> m_dialog;
};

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

QString fileInTheWayMessage(const QString& path)
{
    return path + QStringLiteral(" is a file, not a directory.\r\n"
                                 "Copy to a directory, or move the file away first.\r\n"
                                 "Nothing was copied.");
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
    // Events run while a copy does; an Enter or a screen reader's press on the button then
    // starts nothing.
    static bool copying = false;
    if (copying)
        return;
    const QScopedValueRollback running(copying, true);

    const std::optional<QString> path = common::CheckDestination(dialog.pathBox->text());
    if (!path) {
        platform::MsgBox(QStringLiteral("Invalid path !"));
        dialog.pathBox->setText(dialog.defaultDestination);
        return;
    }
    // Reported rather than claimed as copied: a directory that is not there holds no copies.
    switch (common::MakeDestination(*path)) {
    case common::Destination::Ready: break;
    case common::Destination::IsAFile: platform::MsgBox(fileInTheWayMessage(*path)); return;
    case common::Destination::NotMade: platform::MsgBox(directoryFailureMessage(*path)); return;
    }
    // The program's ending (an ending signal closes the windows) stops the copy between two
    // files, silently: the files copied so far are whole, and no window is left to tell.
    const QPointer<QWidget> window = dialog.pathBox->window();
    const bool shown = window->isVisible();
    bool ended = false;
    QStringList failed;
    {
        const ScreenHourglass hourglass;
        const InputHeld held(window);
        const common::NextFile next = dialog.files ? dialog.files() : common::NextFile();
        failed = common::CopyFilesTo(*path, next ? next : common::eachOf({}), [&] {
            platform::DoEvents();
            ended = !window || (shown && !window->isVisible()) || platform::EndingSignals::caught() != 0;
            return !ended;
        });
    }
    if (ended)
        return;
    if (!failed.isEmpty()) {
        platform::MsgBox(copyFailureMessage(*path, failed));
        return;
    }
    platform::MsgBox(QStringLiteral("Files copied successfully to: ") + *path);
    if (dialog.closeAfterCopy)
        dialog.closeAfterCopy();
}

CentreOnActivation::CentreOnActivation(QDialog* dialog) : PlaceWhenShown(dialog, platform::centredOnScreen) {}
