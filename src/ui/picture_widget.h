#pragma once
#include <QPixmap>
#include <QWidget>

// A white area with a picture drawn from its top-left corner; the picture may be missing.
class PictureWidget : public QWidget {
    Q_OBJECT

public:
    explicit PictureWidget(QWidget* parent = nullptr);

    const QPixmap& picture() const { return m_picture; }
    void setPicture(const QPixmap& picture);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QPixmap m_picture;
};
