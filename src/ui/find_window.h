#pragma once
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The small modeless window that finds a word in the text on show: teal like the program's
// other dialogs, its text box and buttons named for a screen reader.
class FindWindow : public QDialog {
    Q_OBJECT

public:
    explicit FindWindow(QWidget* parent = nullptr);

    QLabel* label;
    QLineEdit* textBox;
    QCheckBox* matchCase;
    QPushButton* findNext;
    QPushButton* cancel;

signals:
    // Find Next, Enter or F3 (forward); Shift+F3 (backward).
    void findRequested(bool backwards);

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
