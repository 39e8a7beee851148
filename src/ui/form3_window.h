#pragma once
#include "ui/art_picture.h"
#include "ui_FORM3.h"

#include <QPixmap>
#include <QWidget>

// The splash window: borderless, the splash picture over white.
class Form3Window : public QWidget {
    Q_OBJECT

public:
    explicit Form3Window(QWidget* parent = nullptr);

    Ui::Form3 ui;

    // The picture as drawn for this window's screen now.
    const QPixmap& picture() { return m_picture.at(devicePixelRatioF()); }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    ArtPixmap m_picture;
};
