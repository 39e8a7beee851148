// The Help and File items that leave the catalogue: help texts in the text editor, and the
// programs on the CD.
#include "main/form1.h"

#include "common/app_values.h"
#include "common/contracts.h"
#include "files/file_access.h"
#include "platform/message_box.h"
#include "platform/pointer.h"
#include "platform/program_start.h"

#include <QAction>
#include <QFile>

using namespace common;
using platform::MsgBox;
using platform::Pointer;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The editor gets the focus in a normal window.
constexpr int kNormalFocus = 1;

// A start that failed for a reason the user can do something about (no room for the copy a
// program needs) says so before the item's own failure message.
void sayWhyNotStarted()
{
    if (const QString why = platform::programs().lastRefusal(); !why.isEmpty())
        MsgBox(why);
}

} // namespace

void Form1::connectLaunches()
{
    connect(ui.troubleshoting, &QAction::triggered, this, &Form1::troubleshoting_Click);
    connect(ui.hexhelp, &QAction::triggered, this, &Form1::hexhelp_Click);
    connect(ui.vfw11e, &QAction::triggered, this, &Form1::vfw11e_Click);
    connect(ui.view_cat, &QAction::triggered, this, &Form1::view_cat_Click);
}

// The failure shows at once, or later if the editor reports that it could not open the file.
void Form1::openHelpText(const QString& name, const QString& failure)
{
    const auto failed = [failure] { MsgBox(failure); };
    const QString path = CdRoot + name;
    // Opened and closed at once: this only proves the file can be read, on disk or in an image.
    if (!files::openForReading(files::DosPath(path))) {
        failed();
    } else if (!platform::programs().start(QStringLiteral("notepad ") + path, kNormalFocus, this, failed)) {
        sayWhyNotStarted();
        failed();
    }
}

void Form1::troubleshoting_Click()
{
    openHelpText(kHelpText, QStringLiteral("Cannot open the file :") + kHelpText + kCrLf +
                                QStringLiteral("You may view the file manually - it is located on") + kCrLf +
                                QStringLiteral("the CD-ROM under ") + CdRoot + kHelpText);
}

void Form1::hexhelp_Click()
{
    openHelpText(kHexReadme, QStringLiteral("Cannot access the file ") + CdRoot + kHexReadme + kCrLf +
                                 QStringLiteral("You may view the file manually - it is located") + kCrLf +
                                 QStringLiteral(" on the root of the CD-ROM."));
}

void Form1::vfw11e_Click()
{
    const QString cr = QStringLiteral("\r");
    const int answer =
        MsgBox(QStringLiteral("Are you sure you want to install Video For Windows V1.1e ?") + cr +
                   QStringLiteral("(If you are unsure whether it already resides on your system,") + cr +
                   QStringLiteral("please read the HELP file on the menu for more information).") + cr,
               platform::MB_YESNO | platform::MB_ICONQUESTION, QStringLiteral("Video For Windows Install"));
    if (answer == platform::IDNO)
        return;
    const QString setup = CdRoot + kVfwSetup;
    // Never silent: the user asked for the installer and must learn where it was looked for.
    const auto failed = [setup] {
        MsgBox(QStringLiteral("Cannot start the Video For Windows installer") + kCrLf + setup);
    };
    if (!platform::programs().start(setup, -1, this, failed)) {
        sayWhyNotStarted();
        failed();
    }
}

void Form1::view_cat_Click()
{
    const int answer =
        MsgBox(QStringLiteral("Please ensure that you have the Video For Windows driver") + kCrLf +
                   QStringLiteral("installed before viewing the Norvessa Interactive Catalog.") + kCrLf,
               platform::MB_OKCANCEL | platform::MB_ICONINFORMATION, QStringLiteral("Norvessa Catalog"));
    if (answer != platform::IDOK)
        return;
    const auto failed = [] {
        MsgBox(QStringLiteral("Problems reading catalog.exe file.") + kCrLf +
               QStringLiteral("Please ensure that your system is setup to play") + kCrLf +
               QStringLiteral("video files. Try installing Video For Windows ") + kCrLf +
               QStringLiteral("(in the File menu) if you do not have it installed already.") + kCrLf +
               QStringLiteral("Click on Help for more information."));
    };
    platform::pointers().setScreen(Pointer::Hourglass);
    // A failure reported later finds the pointer set back already.
    const bool started = platform::programs().start(CdRoot + kCatalogProgram, -1, this, failed);
    platform::pointers().setScreen(Pointer::Default);
    if (!started) {
        sayWhyNotStarted();
        failed();
    }
}
