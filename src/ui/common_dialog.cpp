#include "ui/common_dialog.h"

#include "platform/printing.h"

CommonDialog::CommonDialog(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    QWidget::setVisible(false);
}

bool CommonDialog::showPrinter()
{
    platform::PrintDialogRequest request;
    request.copies = m_copies;
    request.flags = m_flags;
    if (!platform::printDialogs().open(request))
        return false;
    m_copies = request.copies;
    return true;
}

void CommonDialog::setVisible(bool)
{
    // A component, not a control: it never appears on its window.
    QWidget::setVisible(false);
}
