#pragma once
#include "ui_FORM1.h"

#include <QMainWindow>
#include <vector>

namespace catalogue {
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
    catalogue::DataControl* Data1;

    // What a label or text box shows of a value: its first characters. No real title,
    // publisher or path is longer, and laying out megabytes would stop the window.
    static constexpr qsizetype kShownChars = 1024;
    static QString shownPart(const QString& value);
    // The whole value of the current row that a bound label shows the start of.
    QString value(const QLabel* bound) const;

private:
    void showCurrentRow();

    struct Binding {
        QLabel* label;
        QString column;
        QString value;
    };
    std::vector<Binding> m_bound;
};
