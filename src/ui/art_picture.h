#pragma once
#include <QPixmap>

// A picture of the program's art: the pixels as the generator drew them, with a small header,
// so nothing is decoded and no image plugin is looked for at start-up. Each picture is drawn
// for a device pixel ratio of 1 (":/art/<name>.art") and of 2 (":/art/<name>@2x.art").
// The drawing for `ratio` is the one drawn for the smallest ratio at or above it, else the
// largest; only that one is read, and it carries its ratio, so it paints at the declared size.
// Null when the picture is missing or damaged.
QPixmap artPicture(const char* name, qreal ratio = 1.0);

// The ratio of the drawing that artPicture() picks for a screen's ratio.
qreal artRatio(qreal screenRatio);

// One picture of the art, loaded anew only when it is asked for at another screen ratio.
class ArtPixmap {
public:
    explicit ArtPixmap(const char* name) : m_name(name) {}
    const QPixmap& at(qreal screenRatio);

private:
    const char* m_name;
    qreal m_ratio = 0; // of the drawing held; 0 before the first
    QPixmap m_pixmap;
};
