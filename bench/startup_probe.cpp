// Starts the real main window on the installation in the current directory, and ends as soon as
// the window is on the screen: what a user waits for, from exec to the first frame.
#include "application_setup.h"
#include "main/form1.h"
#include "program_style.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    installProgramStyle();
    setUpApplication();
    Form1 form1;
    form1.Form_Load();
    form1.show();
    // The first pass of the event loop after show paints the window.
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return QApplication::exec();
}
