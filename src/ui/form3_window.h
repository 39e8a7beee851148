#pragma once
#include "ui_FORM3.h"

#include <QPixmap>
#include <QWidget>

// The splash window: borderless, the splash picture over white.
class Form3Window : public QWidget {
    Q_OBJECT

public:
    explicit Form3Window(QWidget* parent = nullptr);

    Ui::Form3 ui;

    const QPixmap& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QPixmap m_picture;
};
