#pragma once
#include "ui/art_picture.h"

#include <QPixmap>
#include <QPoint>
#include <QWidget>
#include <optional>

// A white area with a picture of the art drawn from its top-left corner, at the screen's pixel
// ratio; the picture may be missing. As the background of a window without a title bar, it is
// where the window is dragged from.
class PictureWidget : public QWidget {
    Q_OBJECT

public:
    explicit PictureWidget(QWidget* parent = nullptr);

    // The picture as drawn for this widget's screen now.
    const QPixmap& picture();
    void setArt(const char* name);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    std::optional<ArtPixmap> m_art;
    // Where the press was, from the window's top-left corner, while the window is dragged here
    // rather than by the window manager.
    std::optional<QPoint> m_grip;
};
