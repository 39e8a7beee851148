#include "application_setup.h"
#include "main/form1.h"
#include "program_style.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    installProgramStyle();
    setUpApplication();
    QApplication::setApplicationName(QStringLiteral("tarvolin"));
    Form1 form1;
    form1.Form_Load();
    form1.show();
    return QApplication::exec();
}
