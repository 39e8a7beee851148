#include "dialogs/form4.h"

#include "dialogs/escape_clicks.h"
#include "platform/screen.h"

#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>

Form4::Form4(QWidget* parent) : Form4Window(parent)
{
    // Label1 says it to the eye; a screen reader hears it on the list.
    if (ui.List2->accessibleDescription().isEmpty())
        ui.List2->setAccessibleDescription(
            QStringLiteral("Double-click a publisher, or press Enter, to list its games"));
    // The keyboard's way to the double click, for those who work without a mouse.
    ui.List2->installEventFilter(this);
    connect(ui.Command1, &QPushButton::clicked, this, &QWidget::hide);
    escapeClicks(this, ui.Command1);
    connect(ui.List2, &QListWidget::itemDoubleClicked, this, &Form4::List2_DblClick);
}

void Form4::showInFront()
{
    // Placed before it is shown too, so that it does not appear elsewhere first; the frame is
    // known only once the window is up, and the activation places it again.
    placeOnScreen();
    show();
    raise();
    activateWindow();
}

void Form4::selectEntry(int row)
{
    if (row >= 0 && row < ui.List2->count()) {
        ui.List2->setCurrentRow(row);
    } else {
        ui.List2->setCurrentRow(-1);
        ui.List2->scrollToTop();
    }
}

bool Form4::event(QEvent* e)
{
    // A window loses the input focus exactly when it stops being the active one, so the
    // deactivation stands for both.
    if (e->type() == QEvent::WindowActivate)
        placeOnScreen();
    else if (e->type() == QEvent::WindowDeactivate)
        hide();
    return Form4Window::event(e);
}

bool Form4::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == ui.List2 && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ui.List2->currentItem() &&
            ui.List2->currentItem()->isSelected()) {
            List2_DblClick(ui.List2->currentItem());
            return true;
        }
    }
    return Form4Window::eventFilter(watched, e);
}

void Form4::placeOnScreen()
{
    // Left of and above the centre: a quarter of the free width, a third of the free height.
    const QSize screen = platform::screen().size();
    const QSize outer = frameGeometry().size();
    move(platform::keptOnScreen(
        {(screen.width() - outer.width()) / 4, (screen.height() - outer.height()) / 3}, outer));
}

void Form4::List2_DblClick(QListWidgetItem* entry)
{
    if (entry)
        emit picked(entry->text());
}
