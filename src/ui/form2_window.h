#pragma once
#include "ui_PRINT.h"

#include <QDialog>

// The print progress window: a fixed dialog frame with no close box, at its design position.
class Form2Window : public QDialog {
    Q_OBJECT

public:
    explicit Form2Window(QWidget* parent = nullptr);

    Ui::Form2 ui;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
