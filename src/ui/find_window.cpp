/*
 * Lays out the fixed-size find dialog and turns its button and the F3 key into findRequested
 * signals. No search happens here: that is left to whatever connects to the signal, with textBox
 * and matchCase public for it to read.
 */
#include "ui/find_window.h"

#include "ui/window_setup.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

FindWindow::FindWindow(QWidget* parent) : QDialog(parent, window_setup::dialogFrame())
{
    setObjectName(QStringLiteral("Find"));
    setWindowTitle(QStringLiteral("Find"));
    setModal(false);

    label = new QLabel(QStringLiteral("Fi&nd what:"), this);
    label->setObjectName(QStringLiteral("FindLabel"));
    textBox = new QLineEdit(this);
    textBox->setObjectName(QStringLiteral("FindText"));
    textBox->setAccessibleName(QStringLiteral("Find what"));
    label->setBuddy(textBox);
    matchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    matchCase->setObjectName(QStringLiteral("MatchCase"));
    findNext = new QPushButton(QStringLiteral("&Find Next"), this);
    findNext->setObjectName(QStringLiteral("FindNext"));
    findNext->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("FindCancel"));
    // Without auto-default, Enter still presses Find Next while Cancel has the focus; Space
    // presses Cancel.
    cancel->setAutoDefault(false);
    window_setup::setDialogLook(this, {findNext, cancel}, {label, matchCase});

    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(textBox, 0, 1);
    grid->addWidget(findNext, 0, 2);
    grid->addWidget(matchCase, 1, 0, 1, 2);
    grid->addWidget(cancel, 1, 2);
    grid->setColumnStretch(1, 1);
    setTabOrder(textBox, matchCase);
    setTabOrder(matchCase, findNext);
    setTabOrder(findNext, cancel);
    // The height comes from the filled grid, so this has to follow the last addWidget.
    setFixedSize(QSize(380, sizeHint().height()));

    connect(findNext, &QPushButton::clicked, this, [this] { emit findRequested(false); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FindWindow::keyPressEvent(QKeyEvent* e)
{
    // Shift is masked out before the test, so F3 and Shift+F3 both pass, while Ctrl+F3 or Alt+F3
    // goes on to QDialog.
    if (e->key() == Qt::Key_F3 && (e->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier) {
        emit findRequested(e->modifiers() & Qt::ShiftModifier);
        e->accept();
        return;
    }
    // Escape rejects, which hides a modeless window: the find is over, the text stays marked.
    QDialog::keyPressEvent(e);
}
