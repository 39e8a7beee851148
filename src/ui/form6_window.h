#pragma once
#include "ui_FORM6.h"

#include <QDialog>

// The utility file copy dialog: sizable, cyan; its controls keep their places when resized.
class Form6Window : public QDialog {
    Q_OBJECT

public:
    explicit Form6Window(QWidget* parent = nullptr);

    Ui::form6 ui;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
