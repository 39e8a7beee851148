// The main window's side of the hex-editor kit installer.
#include "main/form1.h"

#include <QAction>

void Form1::connectCopy() { connect(ui.Hexeditor, &QAction::triggered, this, &Form1::Hexeditor_Click); }

void Form1::Hexeditor_Click()
{
    // A fresh load each time: the default destination is worked out anew from InstallDir.
    delete m_form5;
    m_form5 = new Form5(this);
    m_form5->exec();
}
