#pragma once
// What the two copy dialogs share: the copy itself with its messages, and centring on
// activation.
#include "common/destination.h"
#include "ui/window_setup.h"

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QDialog;
class QLineEdit;

// What a copy dialog supplies to CopyToDestination.
struct CopyDialog {
    QLineEdit* pathBox = nullptr; // checked, and reset after an invalid path
    QString defaultDestination; // put back into the path box after an invalid path
    // The files in copy order, each taken as it is copied; asked for only once the path has
    // passed and the directory is there.
    std::function<common::NextFile()> files;
    std::function<void()> closeAfterCopy; // closes the dialog, then its after-copy action
};

// Checks the path box, makes the directory, copies and reports. The dialog stays open unless
// every file was copied. While the files are copied the hourglass is on and the windows go on
// repainting, events running between files; what the user does meanwhile is dropped, so no
// other command starts before the copy has ended.
void CopyToDestination(const CopyDialog& dialog);

// The message that lists the files that could not be copied (shown at most so many names).
QString copyFailureMessage(const QString& path, const QStringList& failed);
QString directoryFailureMessage(const QString& path);
QString fileInTheWayMessage(const QString& path);

// Moves a dialog to the centre of the screen each time it is shown and first becomes active.
class CentreOnActivation : public window_setup::PlaceWhenShown {
public:
    explicit CentreOnActivation(QDialog* dialog);
};
