#pragma once
#include "ui/form4_window.h"

#include <QString>

class QListWidgetItem;

// The publisher picker: modeless, placed each time it becomes active, hidden whenever it stops
// being active or Cancel is pressed. The main window fills it and answers a pick.
class Form4 : public Form4Window {
    Q_OBJECT

public:
    explicit Form4(QWidget* parent = nullptr);

    // Shown modeless, in front of the other windows, and made active.
    void showInFront();
    // The entry at that row becomes the selected one; with no such row none is.
    void selectEntry(int row);

signals:
    // A double click on an entry (or Enter on the selected one), with its text.
    void picked(const QString& publisher);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void placeOnScreen();
    void List2_DblClick(QListWidgetItem* entry);
};
