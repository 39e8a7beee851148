#include "main/program.h"

#include "files/private_directory.h"
#include "main/form1.h"
#include "platform/ending_signals.h"
#include "platform/font_warm_up.h"
#include "platform/print_warm_up.h"
#include "platform/session_bus_warm_up.h"
#include "platform/stall_probe.h"
#include "platform/x11_window.h"
#include "ui/application_setup.h"
#include "ui/program_style.h"

#include <QApplication>

#include <thread>

int runProgram(int argc, char** argv, const std::function<void(QWidget&)>& shown)
{
    // From the first line: a signal during start-up ends the run once its event loop runs.
    platform::EndingSignals endingSignals;
    // What earlier runs had to leave for programs that still ran goes once they have ended.
    std::jthread leftovers([] { files::removeLeftPrivateDirectories(); });
    // Loaded beside the connection to the display; the first window needs it. So is a SQLite
    // catalogue's start-up list.
    platform::FontWarmUp fonts;
    Form1::readCatalogueEarly();
    QApplication app(argc, argv);
    // A Jet catalogue's helper starts now, beside the windows being built.
    Form1::readCatalogueEarly();
    installProgramStyle();
    QApplication::setApplicationName(QStringLiteral("tarvolin"));
    fonts.nameTheDesktopFace();
    setUpApplication();
    // The screen-reader bridge's session bus, which the window's first controls wait for.
    platform::SessionBusWarmUp bus;
    Form1 form1;
    // Those controls asked for it through the bridge, and have it by now.
    bus.wait();
    // As Exit does: the main window closes and takes every other window with it. Leaving the
    // loops as well ends a run whose windows cannot close now (a modal step under way).
    endingSignals.onSignal([&form1] {
        form1.close();
        QCoreApplication::exit(0);
    });
    platform::PrintWarmUp printing;
    form1.Form_Load();
    if (platform::EndingSignals::caught())
        return 0;
    form1.show();
    platform::mapWhenLost(form1);
    if (shown)
        shown(form1);
    platform::startStallProbe();
    return QApplication::exec();
}
