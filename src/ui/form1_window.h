#pragma once
#include "ui_FORM1.h"

#include <QMainWindow>
#include <vector>

namespace platform {
class DataControl;
}

// The main window as declared: borderless with a menu bar, the background picture under the
// controls, and the data-access control whose current row the bound labels show.
class Form1Window : public QMainWindow {
    Q_OBJECT

public:
    explicit Form1Window(QWidget* parent = nullptr);
    ~Form1Window() override;

    Ui::Form1 ui;
    platform::DataControl* Data1;

private:
    void showCurrentRow();

    struct Binding {
        QLabel* label;
        QString column;
    };
    std::vector<Binding> m_bound;
};
