#include "main/form2.h"

#include <QCloseEvent>
#include <QPushButton>

Form2::Form2(QWidget* parent) : Form2Window(parent)
{
    connect(ui.Command1, &QPushButton::clicked, this, &Form2::Command1_Click);
}

void Form2::Command1_Click()
{
    m_tag = kQuit;
    hide();
}

void Form2::closeEvent(QCloseEvent* e)
{
    // Closed with the main window (or by the desktop): a print that runs stops as on Cancel.
    m_tag = kQuit;
    Form2Window::closeEvent(e);
}
