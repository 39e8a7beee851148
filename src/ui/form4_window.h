#pragma once
#include "ui_FORM4.h"

#include <QDialog>

// The publisher picker: fixed single border, teal.
class Form4Window : public QDialog {
    Q_OBJECT

public:
    explicit Form4Window(QWidget* parent = nullptr);

    Ui::Form4 ui;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
