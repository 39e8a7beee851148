#include "main/program.h"

#include "ui/application_setup.h"
#include "main/form1.h"
#include "platform/font_warm_up.h"
#include "ui/program_style.h"

#include <QApplication>

int runProgram(int argc, char** argv, const std::function<void(QWidget&)>& shown)
{
    // Loaded beside the connection to the display; the first window needs it.
    platform::FontWarmUp fonts;
    Form1::readCatalogueEarly();
    QApplication app(argc, argv);
    installProgramStyle();
    QApplication::setApplicationName(QStringLiteral("tarvolin"));
    fonts.wait();
    setUpApplication();
    Form1 form1;
    form1.Form_Load();
    form1.show();
    if (shown)
        shown(form1);
    return QApplication::exec();
}
