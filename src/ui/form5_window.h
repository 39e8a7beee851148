#pragma once
#include "ui_FORM5.h"

#include <QDialog>

// The hex-editor kit copy dialog: fixed single border, no caption text, teal.
class Form5Window : public QDialog {
    Q_OBJECT

public:
    explicit Form5Window(QWidget* parent = nullptr);

    Ui::Form5 ui;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
};
