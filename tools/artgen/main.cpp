// Draws the program's pictures: the main window background, the splash picture and the icon.
// The background and the splash are drawn for device pixel ratios 1 and 2 ("name@2x"), each
// from the same shapes and text outlines, so a screen at twice the density gets detail rather
// than bigger pixels.
//   tarvolin-artgen <output directory>
// The output depends on nothing but this code and the DejaVu fonts: the stars come from a fixed
// seed, and no date or host name goes into the files.
#include <QConicalGradient>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <string>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// The main window's controls, in client-area pixels; the picture keeps them clear of clutter.
const QRect kText6(9, 49, 608, 218);
const QRect kFxLabel3(10, 22, 130, 28);
const QRect kText1(140, 21, 476, 29);
const QRect kText2(28, 293, 274, 24);
const QRect kList1(28, 316, 274, 132);
const QRect kButtons(326, 391, 287, 56);
const QRect kLabel4(428, 325, 183, 23);
const QRect kLabel6(430, 352, 189, 24);
const QRect kLabel8(459, 382, 130, 25);

// An empty picture of the given size in device-independent pixels, drawn at `ratio` device
// pixels to each: painters on it work in the declared coordinates.
QImage canvas(int width, int height, qreal ratio)
{
    // A ratio of 2 turns 630 x 470 into 1260 x 940 device pixels, and setting the ratio makes
    // painters scale, so callers keep using 630 x 470. The pixels start undefined, so a caller
    // must cover or fill the whole picture before blending anything onto it.
    QImage img(int(std::lround(width * ratio)), int(std::lround(height * ratio)),
               QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(ratio);
    return img;
}

// A linear congruential generator whose state wraps modulo 2^32 by unsigned arithmetic, so a seed
// gives the same sequence on every platform. Changing the constants or the number of draws per
// star moves the stars of both pictures.
class Lcg {
public:
    explicit Lcg(std::uint32_t seed) : m_state(seed) {}
    double unit() // [0, 1)
    {
        m_state = m_state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so only the upper 24 are
        // used. They fit a double exactly, and the largest result is (2^24 - 1) / 2^24, just below
        // 1.
        return (m_state >> 8) / double(1u << 24);
    }

private:
    std::uint32_t m_state;
};

// Registers the font once, on the first call, and keeps the family name for later ones. It needs
// the QGuiApplication to exist, as Qt's font database does.
QString boldFamily()
{
    static const QString family = [] {
        const char* files[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                               "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf"};
        for (const char* file : files) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
            // A file that is absent or unreadable gives a negative id, and the next path is tried.
            // The family name comes from the font itself; the fixed name further down is used when
            // neither file loads.
            if (id >= 0 && !QFontDatabase::applicationFontFamilies(id).isEmpty())
                return QFontDatabase::applicationFontFamilies(id).first();
        }
        return QStringLiteral("DejaVu Sans");
    }();
    return family;
}

// The size is in pixels rather than points, so the layout doesn't depend on the screen's dots per
// inch. Without hinting the outlines aren't bent to a pixel grid, so they keep the same shape at
// both ratios.
QFont boldFont(int pixelSize)
{
    QFont f(boldFamily());
    f.setPixelSize(pixelSize);
    f.setBold(true);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// The largest pixel size at which the text fits the width.
QFont fittedFont(const QString& text, qreal width, int largest)
{
    // Steps down one pixel at a time and takes the first size that fits. Size 6 is the floor and
    // is returned unmeasured, so a very long text can still be wider than asked.
    for (int size = largest; size > 6; --size) {
        const QFont f = boldFont(size);
        if (QFontMetricsF(f).horizontalAdvance(text) <= width)
            return f;
    }
    return boldFont(6);
}

// Both pictures call this first, with opaque colours over the full frame, which is what gives the
// canvas its defined pixels. The middle colour sits at 55% of the height, about 258 pixels down in
// the 470 pixel background.
void paintSky(QPainter& p, const QRectF& r, QColor top, QColor middle, QColor bottom)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(0.55, middle);
    g.setColorAt(1, bottom);
    p.fillRect(r, g);
}

// Fades from the given colour to the same colour at alpha 0, so the circle shows no edge. It
// changes the painter's pen and brush without restoring them: callers must set their own brush
// afterwards.
void paintGlow(QPainter& p, QPointF centre, qreal radius, QColor colour)
{
    QRadialGradient g(centre, radius);
    g.setColorAt(0, colour);
    QColor edge = colour;
    edge.setAlpha(0);
    g.setColorAt(1, edge);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, radius, radius);
}

// A floor grid running to a vanishing point on the horizon, fading towards the horizon.
void paintGrid(QPainter& p, const QRectF& floor, qreal vanishX, QColor colour, qreal spacing)
{
    p.save();
    p.setClipRect(floor);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fade(floor.topLeft(), floor.bottomLeft());
    QColor far = colour;
    // The far end keeps a fifth of the alpha: 46 in the background becomes 9, and 110 on the
    // splash becomes 22.
    far.setAlpha(colour.alpha() / 5);
    fade.setColorAt(0, far);
    fade.setColorAt(1, colour);
    p.setPen(QPen(QBrush(fade), 1));
    const QPointF vanish(vanishX, floor.top());
    // The lines end three floor heights below the horizon, at three times the spacing, so they
    // cross the floor's lower edge exactly one spacing apart. With spacing 22 and the vanishing
    // point at x 470 they meet it at 470, 492, 514 and so on; the clip cuts off the rest.
    for (int i = -40; i <= 40; ++i)
        p.drawLine(vanish, QPointF(vanishX + i * spacing * 3, floor.bottom() + floor.height() * 2));
    const int rows = 12;
    for (int k = 1; k <= rows; ++k) {
        // The power crowds the rows together near the horizon, as perspective does. On a floor 198
        // high, row 6 of 12 gives 0.5^2.2 = 0.218, only 43 pixels below the horizon, while row 12
        // lies on the lower edge.
        const qreal t = std::pow(k / qreal(rows), 2.2);
        const qreal y = floor.top() + t * floor.height();
        p.drawLine(QPointF(floor.left(), y), QPointF(floor.right(), y));
    }
    p.restore();
}

void paintStars(QPainter& p, const QRectF& area, int count, std::uint32_t seed,
                const std::vector<QRectF>& keepClear)
{
    // Position, light and size are all drawn before the keep-clear test, so a skipped star uses up
    // as many numbers as a painted one. Changing the clear areas therefore leaves the remaining
    // stars where they were. As positions are in device-independent pixels, both ratios get the
    // same sky.
    Lcg rng(seed);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const QPointF at(area.left() + rng.unit() * area.width(), area.top() + rng.unit() * area.height());
        const double light = rng.unit();
        const double size = rng.unit();
        bool clear = true;
        // The margin of 3 is wider than the largest glow, 2.6, so no star's light reaches into a
        // clear area.
        for (const QRectF& r : keepClear)
            clear = clear && !r.adjusted(-3, -3, 3, 3).contains(at);
        if (!clear)
            continue;
        // Squaring makes dim stars the common case: light 0.5 gives 90 + 41 = 131, and the top
        // stays at 254 because light is below 1. The blue channel gets 30 more, capped at 255, for
        // a cold tint.
        const int level = 90 + int(light * light * 165);
        const QColor colour(level, level, std::min(255, level + 30), 255);
        // About 7 stars in 100 pass this and get a glow with a white core. The core's brush has to
        // be set after paintGlow, which leaves its gradient in the painter.
        if (size > 0.93) {
            paintGlow(p, at, 2.6, QColor(200, 230, 255, 150));
            p.setBrush(QColor(255, 255, 255));
            p.drawEllipse(at, 0.8, 0.8);
        } else {
            p.setBrush(colour);
            p.drawEllipse(at, 0.55, 0.55);
        }
    }
    p.restore();
}

// A four-pointed glint with a soft halo.
void paintSparkle(QPainter& p, QPointF c, qreal length, QColor colour)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QColor halo = colour;
    halo.setAlpha(110);
    paintGlow(p, c, length * 0.55, halo);
    // Half the thickness of a ray at the centre, 9% of its length but at least 0.8 so that small
    // glints don't vanish: length 11 gives 0.99, length 8 would give 0.72 and is raised to 0.8.
    const qreal w = std::max(0.8, length * 0.09);
    QPainterPath rays;
    rays.moveTo(c.x() - length, c.y());
    rays.lineTo(c.x(), c.y() - w);
    rays.lineTo(c.x() + length, c.y());
    rays.lineTo(c.x(), c.y() + w);
    rays.closeSubpath();
    rays.moveTo(c.x(), c.y() - length);
    rays.lineTo(c.x() + w, c.y());
    rays.lineTo(c.x(), c.y() + length);
    rays.lineTo(c.x() - w, c.y());
    rays.closeSubpath();
    p.fillPath(rays, colour);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(c, w * 1.1, w * 1.1);
    p.restore();
}

// A sunken panel: dark fill, shadowed upper-left edge, lit lower-right edge.
void paintSunkenPanel(QPainter& p, const QRectF& r, qreal radius, QColor fill)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The three shapes rely on their order. The light one reaches a pixel further right and down,
    // the dark one a pixel further left and up, and the fill on top leaves just those rims
    // showing.
    p.setBrush(QColor(120, 220, 230, 70));
    p.drawRoundedRect(r.adjusted(0, 0, 1, 1), radius, radius);
    p.setBrush(QColor(0, 0, 0, 170));
    p.drawRoundedRect(r.adjusted(-1, -1, 0, 0), radius, radius);
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
    p.restore();
}

// A groove around a group of controls.
void paintGroove(QPainter& p, const QRectF& r, qreal radius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 8, 20, 190), 1.2));
    p.drawRoundedRect(r, radius, radius);
    // The light line is the dark one moved 1.2 pixels right and down, at the same size, so the
    // pair reads as a cut lit from the upper left.
    p.setPen(QPen(QColor(90, 200, 210, 110), 1));
    p.drawRoundedRect(r.adjusted(1.2, 1.2, 1.2, 1.2), radius, radius);
    p.restore();
}

// The lit top and left edges of a borderless window. The lower and right edges are left out:
// the menu bar's height decides how much of the picture's foot shows, so nothing can sit there.
void paintWindowBevel(QPainter& p, const QRect& r)
{
    p.save();
    // Smoothing is off so that the edge stays a crisp line. QRect's right and bottom are the last
    // pixels inside it (629 and 469 for the background), so the lines stay within the picture.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(110, 200, 215));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.restore();
}

// The full bevel, for a picture that is shown whole.
void paintFrameBevel(QPainter& p, const QRect& r)
{
    // The lit edges go first because they share the top right and bottom left corners with the
    // black lines, which are to win there. The dark blue lines then lie one pixel further in: for
    // the 395 x 277 splash at x 393 and y 275.
    paintWindowBevel(p, r);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(0, 0, 0));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.setPen(QColor(0, 20, 40));
    p.drawLine(r.bottomLeft() + QPoint(1, -1), r.bottomRight() + QPoint(-1, -1));
    p.drawLine(r.topRight() + QPoint(-1, 1), r.bottomRight() + QPoint(-1, -1));
    p.restore();
}

// A compact disc on a transparent square: silver, rainbow sheen from the tracks, a clear hub
// and a hole that shows whatever lies beneath.
QImage discImage(int size, qreal sheenAngle, bool small, qreal ratio = 1)
{
    // The disc gets a picture of its own because its hole is made by erasing pixels; done straight
    // on the background, that would erase the background too. The size is in device-independent
    // pixels.
    QImage img = canvas(size, size, ratio);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF c(size / 2.0, size / 2.0);
    // Half a pixel is left around the disc so that its smoothed rim isn't cut off at the picture's
    // edge.
    const qreal r = size / 2.0 - 0.5;

    QRadialGradient base(c, r);
    base.setColorAt(0, QColor(245, 248, 255));
    base.setColorAt(0.55, QColor(200, 208, 222));
    base.setColorAt(1, QColor(150, 160, 182));
    p.setBrush(base);
    p.drawEllipse(c, r, r);

    // Two opposite lobes of spectrum, as light splits on the tracks.
    QConicalGradient sheen(c, sheenAngle);
    const QColor spectrum[] = {QColor(255, 40, 80), QColor(255, 200, 0), QColor(60, 230, 90),
                               QColor(0, 200, 255), QColor(90, 80, 255), QColor(230, 60, 230)};
    // At icon size the spectrum is stronger; further down the track rings are left out and the
    // hole is relatively larger, so the disc stays recognisable in a few pixels.
    const int alpha = small ? 190 : 150;
    // Positions of a conical gradient are fractions of a turn, counted anticlockwise from its
    // angle. Each lobe takes half a turn: the six colours stand at 0.04 to 0.265 past its start,
    // it is clear again at 0.34 and stays clear until just before the other lobe begins.
    for (int lobe = 0; lobe < 2; ++lobe) {
        const qreal start = lobe * 0.5;
        sheen.setColorAt(start, QColor(255, 255, 255, 0));
        for (int i = 0; i < 6; ++i) {
            QColor s = spectrum[i];
            s.setAlpha(alpha);
            sheen.setColorAt(start + 0.04 + i * 0.045, s);
        }
        sheen.setColorAt(start + 0.34, QColor(255, 255, 255, 0));
        sheen.setColorAt(start + 0.499, QColor(255, 255, 255, 0));
    }
    p.setBrush(sheen);
    p.drawEllipse(c, r, r);

    // Bright glints a quarter turn from the spectrum.
    QConicalGradient glint(c, sheenAngle + 100);
    for (int lobe = 0; lobe < 2; ++lobe) {
        const qreal start = lobe * 0.5;
        glint.setColorAt(start, QColor(255, 255, 255, 0));
        // The glint rises to its peak and falls back within 0.07 of a turn, about 25 degrees,
        // which makes a narrow wedge on each side of the disc.
        glint.setColorAt(start + 0.03, QColor(255, 255, 255, 200));
        glint.setColorAt(start + 0.07, QColor(255, 255, 255, 0));
        glint.setColorAt(start + 0.499, QColor(255, 255, 255, 0));
    }
    p.setBrush(glint);
    p.drawEllipse(c, r, r);

    if (!small) {
        p.setBrush(Qt::NoBrush);
        // Faint rings two pixels apart stand for the tracks. They start at 0.38 of the radius,
        // outside the hub's 0.34, so the hub painted later doesn't cover them. A radius of 44.5
        // gives 14 rings, from 16.9 outwards.
        for (qreal rr = r * 0.38; rr < r * 0.97; rr += 2.0) {
            p.setPen(QPen(QColor(255, 255, 255, 22), 0.6));
            p.drawEllipse(c, rr, rr);
        }
        p.setPen(QPen(QColor(90, 100, 130, 90), 1));
        p.drawEllipse(c, r * 0.965, r * 0.965);
        // The hub's fills come next and would be outlined if the ring pen stayed set.
        p.setPen(Qt::NoPen);
    }

    // The clear hub and its stacking ring.
    p.setBrush(QColor(220, 232, 245, 210));
    p.drawEllipse(c, r * 0.34, r * 0.34);
    p.setBrush(QColor(160, 176, 196, 230));
    p.drawEllipse(c, r * 0.24, r * 0.24);
    p.setPen(QPen(QColor(255, 255, 255, 170), small ? 0.6 : 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r * 0.24, r * 0.24);
    p.setPen(QPen(QColor(60, 70, 95, 150), small ? 0.6 : 1));
    p.drawEllipse(c, r * 0.34, r * 0.34);

    // Clear mode sets the covered pixels to fully transparent whatever the brush's colour; the
    // brush only has to be solid. This must follow every fill that crosses the centre, and the
    // normal mode must be back before the hole's edge and the rim are drawn.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const qreal hole = r * (small ? 0.15 : 0.11);
    p.drawEllipse(c, hole, hole);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(QPen(QColor(40, 50, 70, 200), small ? 0.7 : 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, hole, hole);

    // The rim: a lit edge inside a dark line.
    p.setPen(QPen(QColor(255, 255, 255, 190), small ? 0.8 : 1.2));
    p.drawEllipse(c, r - 1.2, r - 1.2);
    // The pen is one pixel wide, so it reaches 0.3 beyond r, which is still inside the half pixel
    // left around the disc.
    p.setPen(QPen(QColor(20, 30, 50, 220), 1));
    p.drawEllipse(c, r - 0.2, r - 0.2);
    return img;
}

void paintDisc(QPainter& p, QPointF centre, qreal radius, qreal sheenAngle)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // A soft shadow below and to the right, then a faint halo.
    QRadialGradient shadow(centre + QPointF(radius * 0.08, radius * 0.12), radius * 1.12);
    // Inside the first stop the gradient keeps its alpha of 120, so the shadow is even under the
    // disc and fades only over its outermost fifth. It goes before the disc, which hides most of
    // it.
    shadow.setColorAt(0.8, QColor(0, 0, 0, 120));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(centre + QPointF(radius * 0.08, radius * 0.12), radius * 1.12, radius * 1.12);
    // The disc is drawn at the density of the device being painted on: radius 45 makes a 90 x 90
    // disc, which holds 180 x 180 pixels at ratio 2 and still covers 90 x 90 in the painter's
    // coordinates. It is never scaled up.
    const int size = int(std::lround(radius * 2));
    p.drawImage(QPointF(centre.x() - size / 2.0, centre.y() - size / 2.0),
                discImage(size, sheenAngle, false, p.device()->devicePixelRatioF()));
    p.restore();
}

// Raised metal lettering: a drop shadow, a dark lower edge, a lit upper edge, a gold face.
void paintBevelledText(QPainter& p, const QString& text, const QFont& font, QPointF baseline,
                       qreal depth = 1.0)
{
    // The layers go on from back to front, and each is mostly hidden by the next, so just the
    // offset slivers show as edges. The depth scales the offsets: 1.4 puts the shadow 3.5 right
    // and 4.2 down. The text is filled as outlines, so it gains detail at ratio 2.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addText(baseline, font, text);
    p.fillPath(path.translated(2.5 * depth, 3 * depth), QColor(0, 0, 10, 150));
    p.fillPath(path.translated(depth, depth), QColor(70, 30, 0));
    p.fillPath(path.translated(-0.8 * depth, -0.8 * depth), QColor(255, 255, 235));
    // The gradient spans the letters' actual outlines rather than the font's line height, so the
    // whole run of colours falls on the lettering. The steep drop between 0.42 and 0.52 makes the
    // dark band across its middle.
    const QRectF b = path.boundingRect();
    QLinearGradient face(b.topLeft(), b.bottomLeft());
    face.setColorAt(0, QColor(255, 252, 215));
    face.setColorAt(0.42, QColor(255, 210, 70));
    face.setColorAt(0.52, QColor(196, 118, 8));
    face.setColorAt(0.78, QColor(250, 180, 40));
    face.setColorAt(1, QColor(255, 232, 150));
    p.fillPath(path, face);
    p.strokePath(path, QPen(QColor(100, 45, 0, 160), 0.6));
    p.restore();
}

void paintPlainText(QPainter& p, const QString& text, const QFont& font, QPointF baseline, QColor colour)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addText(baseline, font, text);
    p.fillPath(path.translated(1, 1), QColor(0, 0, 0, 160));
    p.fillPath(path, colour);
    p.restore();
}

// The 256-colour look of the period: a median-cut palette fitted to the picture, each pixel
// mapped to its nearest entry with error diffusion so gradients stay smooth.
QImage toPalette(const QImage& source, int colours)
{
    // Transparency is dropped here, so the source should be opaque, as both pictures are. The
    // result is indexed with one byte per pixel, which limits the colours to 256.
    const QImage img = source.convertToFormat(QImage::Format_RGB32);
    // An ordered map lists the colours in the same order on every run, which the repeatable output
    // relies on. The top byte is forced to 255 so that it can't split one colour into two keys.
    std::map<QRgb, int> histogram;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            ++histogram[line[x] | 0xff000000u];
    }
    struct Entry {
        int c[3];
        int count;
    };
    std::vector<Entry> entries;
    entries.reserve(histogram.size());
    for (const auto& [rgb, count] : histogram)
        entries.push_back({{qRed(rgb), qGreen(rgb), qBlue(rgb)}, count});

    // A half-open range of entries. The boxes always divide the whole list between them without
    // overlap, so sorting inside one leaves the others' colours alone.
    struct Box {
        std::size_t begin, end;
    };
    // Returns the widest channel range in the box and names that channel in axis. On a tie the
    // earlier channel stays: ranges of 40, 60 and 60 give 60 on channel 1, green.
    auto spread = [&](const Box& b, int& axis) {
        int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
        for (std::size_t i = b.begin; i < b.end; ++i)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], entries[i].c[k]);
                hi[k] = std::max(hi[k], entries[i].c[k]);
            }
        axis = 0;
        for (int k = 1; k < 3; ++k)
            if (hi[k] - lo[k] > hi[axis] - lo[axis])
                axis = k;
        return hi[axis] - lo[axis];
    };
    std::vector<Box> boxes = {{0, entries.size()}};
    // Ends with the wanted number of boxes, or sooner when each holds a single colour; a picture
    // with fewer colours than asked for then keeps them all exactly.
    while (int(boxes.size()) < colours) {
        // Split the box whose colours lie farthest apart, weighted by how many pixels it holds.
        std::size_t best = boxes.size();
        double bestScore = 0;
        int bestAxis = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].end - boxes[i].begin < 2)
                continue;
            int axis = 0;
            const int range = spread(boxes[i], axis);
            long pixels = 0;
            for (std::size_t j = boxes[i].begin; j < boxes[i].end; ++j)
                pixels += entries[j].count;
            // The square root lets large areas count without drowning rare but varied colours. A
            // range of 30 over 10000 pixels scores 30 x 100 = 3000 and goes before a range of 100
            // over 400 pixels, which scores 2000.
            const double score = double(range) * std::sqrt(double(pixels));
            if (score > bestScore) {
                bestScore = score;
                best = i;
                bestAxis = axis;
            }
        }
        if (best == boxes.size())
            break;
        Box b = boxes[best];
        // Ties on the split channel are settled by the full colour. As no two entries share a
        // colour, the order is fully determined, and the palette doesn't depend on how the
        // library's sort treats equals.
        std::sort(entries.begin() + long(b.begin), entries.begin() + long(b.end),
                  [bestAxis](const Entry& l, const Entry& r) {
                      if (l.c[bestAxis] != r.c[bestAxis])
                          return l.c[bestAxis] < r.c[bestAxis];
                      return std::make_tuple(l.c[0], l.c[1], l.c[2]) <
                             std::make_tuple(r.c[0], r.c[1], r.c[2]);
                  });
        long total = 0;
        for (std::size_t j = b.begin; j < b.end; ++j)
            total += entries[j].count;
        // Cuts where half the pixels have been seen, but always leaves an entry on each side.
        // Counts 5, 1, 1, 1 cut after the first, as 5 x 2 >= 8; counts 1, 1, 1, 9 never reach half
        // before the loop ends and cut ahead of the last.
        long seen = 0;
        std::size_t cut = b.begin + 1;
        for (std::size_t j = b.begin; j < b.end - 1; ++j) {
            seen += entries[j].count;
            cut = j + 1;
            if (seen * 2 >= total)
                break;
        }
        boxes[best] = {b.begin, cut};
        boxes.push_back({cut, b.end});
    }
    QList<QRgb> palette;
    for (const Box& b : boxes) {
        // A box becomes the mean of its colours, weighted by pixels, so the entry lies near what
        // the picture shows most.
        double sum[3] = {0, 0, 0};
        long n = 0;
        for (std::size_t j = b.begin; j < b.end; ++j) {
            for (int k = 0; k < 3; ++k)
                sum[k] += double(entries[j].c[k]) * entries[j].count;
            n += entries[j].count;
        }
        palette.push_back(
            qRgb(int(std::lround(sum[0] / n)), int(std::lround(sum[1] / n)), int(std::lround(sum[2] / n))));
    }
    // Looks through the whole palette. Green weighs most and blue least, roughly as the eye tells
    // brightness apart; on equal distance the lower index wins.
    auto nearest = [&palette](int r, int g, int b) {
        int best = 0;
        long bestDistance = std::numeric_limits<long>::max();
        for (int i = 0; i < palette.size(); ++i) {
            const long dr = qRed(palette[i]) - r, dg = qGreen(palette[i]) - g, db = qBlue(palette[i]) - b;
            const long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        return best;
    };

    QImage out(img.size(), QImage::Format_Indexed8);
    out.setColorTable(palette);
    // Floyd-Steinberg, errors kept in floats for the current and the next line.
    std::vector<float> error((img.width() + 2) * 3 * 2, 0.f);
    std::map<QRgb, int> memo;
    for (int y = 0; y < img.height(); ++y) {
        // The two halves swap roles on each line. The half for the next line is cleared first,
        // since it still holds errors already used up by the line before.
        float* now = error.data() + (y % 2) * (img.width() + 2) * 3;
        float* next = error.data() + ((y + 1) % 2) * (img.width() + 2) * 3;
        std::fill(next, next + (img.width() + 2) * 3, 0.f);
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        uchar* target = out.scanLine(y);
        for (int x = 0; x < img.width(); ++x) {
            int want[3] = {qRed(line[x]), qGreen(line[x]), qBlue(line[x])};
            // The error left by earlier pixels is added before matching. What the clamp cuts off
            // is lost on purpose of range: the new error is measured from the clamped value, so it
            // can't build up in very bright or dark areas.
            for (int k = 0; k < 3; ++k)
                want[k] = std::clamp(int(std::lround(want[k] + now[(x + 1) * 3 + k])), 0, 255);
            // Wanted colours recur often, so each palette search is done once and its index
            // remembered.
            const QRgb key = qRgb(want[0], want[1], want[2]);
            auto found = memo.find(key);
            const int index =
                found != memo.end() ? found->second : memo[key] = nearest(want[0], want[1], want[2]);
            target[x] = uchar(index);
            const int got[3] = {qRed(palette[index]), qGreen(palette[index]), qBlue(palette[index])};
            for (int k = 0; k < 3; ++k) {
                // For a wanted 100 and a palette value of 90, e is 8: the right neighbour gets
                // 3.5, and below, from left to right, 1.5, 2.5 and 0.5, which add up to 8 again.
                const float e = float(want[k] - got[k]) * 0.8f; // damped, so flat areas stay calm
                now[(x + 2) * 3 + k] += e * 7 / 16;
                next[x * 3 + k] += e * 3 / 16;
                next[(x + 1) * 3 + k] += e * 5 / 16;
                next[(x + 2) * 3 + k] += e * 1 / 16;
            }
        }
    }
    return out;
}

// Paints from back to front, so the order of the calls is the stacking: sky, grid and glows,
// stars, panels and grooves, then the disc and lettering. The same coordinates serve every ratio.
QImage background(qreal ratio)
{
    QImage img = canvas(630, 470, ratio);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect frame(0, 0, 630, 470);
    const QRectF all = frame;
    paintSky(p, all, QColor(4, 8, 40), QColor(0, 34, 70), QColor(0, 62, 78));

    // The floor grid only shows in the open strips; it stays faint everywhere.
    paintGrid(p, QRectF(0, 272, 630, 198), 470, QColor(60, 200, 210, 46), 22);
    paintGlow(p, QPointF(470, 292), 190, QColor(0, 150, 170, 60));
    paintGlow(p, QPointF(366, 367), 80, QColor(120, 200, 255, 50));

    // Only text and list areas need listing here. The yellow labels and the buttons stand on
    // panels painted after the stars, whose nearly opaque fill subdues what lies beneath.
    const std::vector<QRectF> covered = {kText6, kFxLabel3, kText1, kText2, kList1};
    paintStars(p, all, 520, 1996, covered);

    // Calm, dark ground for the three yellow labels.
    // The window shows about 625 x 447 of the picture, so the button tray and the groove round
    // the list run on past its foot.
    paintSunkenPanel(p, QRectF(420, 321, 201, 90), 7, QColor(2, 10, 32, 238));
    paintSunkenPanel(p, QRectF(320, 414, 301, 80), 7, QColor(2, 16, 36, 225));

    paintGroove(p, QRectF(5.5, 17.5, 616, 254), 5);
    // Encloses kText2 and kList1 with 4.5 pixels to spare at the sides: they span x 28 to 302, the
    // groove 23.5 to 306.5. The groove above does the same for the upper controls, so moving those
    // rectangles means moving the grooves.
    paintGroove(p, QRectF(23.5, 288.5, 283, 200), 5);

    paintDisc(p, QPointF(366, 367), 45, 28);
    paintSparkle(p, QPointF(343, 336), 11, QColor(255, 255, 255, 230));

    const QString title = QStringLiteral("The Tarvolin CD '96");
    // At most 290 wide and centred on x 468, the title stays between 323 and 613, to the right of
    // the list's groove. If it has to shrink, the measured width keeps it centred.
    const QFont titleFont = fittedFont(title, 290, 30);
    const qreal titleWidth = QFontMetricsF(titleFont).horizontalAdvance(title);
    paintBevelledText(p, title, titleFont, QPointF(468 - titleWidth / 2, 306), 1.0);
    paintSparkle(p, QPointF(604, 283), 8, QColor(255, 250, 220, 230));

    const QString strap = QStringLiteral("HINTS  \u00b7  WALKTHROUGHS  \u00b7  CHEATS  \u00b7  UTILITIES");
    QFont strapFont = boldFont(9);
    // The spacing must be set before the width is measured, or the strap line would no longer end
    // at x 616.
    strapFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    const qreal strapWidth = QFontMetricsF(strapFont).horizontalAdvance(strap);
    paintPlainText(p, strap, strapFont, QPointF(616 - strapWidth, 12), QColor(110, 215, 220));

    paintWindowBevel(p, frame);
    // Painting has to be finished before the pixels are read. The palette version carries no
    // device pixel ratio: its size is plainly the number of device pixels.
    p.end();
    return toPalette(img, 256);
}

QImage splash(qreal ratio)
{
    QImage img = canvas(395, 277, ratio);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect frame(0, 0, 395, 277);
    const QRectF all = frame;
    paintSky(p, all, QColor(4, 6, 36), QColor(0, 30, 66), QColor(0, 58, 76));
    // The stars stop at y 200, where the grid's horizon lies; the horizon line is later laid
    // across that seam.
    paintStars(p, QRectF(0, 0, 395, 200), 260, 1995, {});
    paintGlow(p, QPointF(197, 200), 230, QColor(0, 160, 180, 70));
    paintGrid(p, QRectF(0, 200, 395, 77), 197, QColor(70, 220, 230, 110), 20);
    // The horizon line.
    QLinearGradient horizon(0, 0, 395, 0);
    horizon.setColorAt(0, QColor(120, 240, 255, 0));
    horizon.setColorAt(0.5, QColor(180, 250, 255, 220));
    horizon.setColorAt(1, QColor(120, 240, 255, 0));
    p.fillRect(QRectF(0, 199.5, 395, 1.5), horizon);

    paintDisc(p, QPointF(104, 158), 72, 30);
    paintSparkle(p, QPointF(66, 108), 16, QColor(255, 255, 255, 235));

    const QString first = QStringLiteral("The Tarvolin");
    const QString second = QStringLiteral("CD '96");
    // Leaves at least 20 pixels on each side of the 395 wide picture. The second line below has a
    // fixed size and is centred on x 290, beside the disc, which ends at x 176.
    const QFont firstFont = fittedFont(first, 355, 44);
    const qreal firstWidth = QFontMetricsF(firstFont).horizontalAdvance(first);
    paintBevelledText(p, first, firstFont, QPointF((395 - firstWidth) / 2, 52), 1.4);
    const QFont secondFont = boldFont(40);
    const qreal secondWidth = QFontMetricsF(secondFont).horizontalAdvance(second);
    paintBevelledText(p, second, secondFont, QPointF(290 - secondWidth / 2, 118), 1.4);
    paintSparkle(p, QPointF(352, 80), 9, QColor(255, 250, 220, 230));

    const QFont tagFont = boldFont(13);
    const QStringList tag = {QStringLiteral("Game hints,"), QStringLiteral("walkthroughs"),
                             QStringLiteral("and cheats")};
    for (int i = 0; i < tag.size(); ++i) {
        const qreal w = QFontMetricsF(tagFont).horizontalAdvance(tag[i]);
        paintPlainText(p, tag[i], tagFont, QPointF(290 - w / 2, 148 + i * 17), QColor(150, 235, 240));
    }
    const QFont smallFont = boldFont(10);
    const QString footer = QStringLiteral("for DOS and Windows games");
    const qreal fw = QFontMetricsF(smallFont).horizontalAdvance(footer);
    paintPlainText(p, footer, smallFont, QPointF((395 - fw) / 2, 262), QColor(210, 240, 250));

    // Last, so that no other drawing covers the frame.
    paintFrameBevel(p, frame);
    p.end();
    return toPalette(img, 256);
}

QImage icon()
{
    // A disc of 30 leaves one clear pixel all round. Drawn onto transparency, its hole stays
    // transparent in the icon.
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.drawImage(QPoint(1, 1), discImage(30, 35, true));
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

// The disc at a desktop icon size, drawn at that size rather than scaled from the 32 pixels.
QImage desktopIcon(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    // The margin grows with the size but never falls below a pixel: 16 gives 1 and a disc of 14,
    // 256 gives 8 and a disc of 240. Sizes up to 32 use the simplified disc.
    const int margin = std::max(1, size / 32);
    p.drawImage(QPoint(margin, margin), discImage(size - 2 * margin, 35, size <= 32));
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

// The program's own picture format: a small header and the pixels as drawn (the 256-colour
// pictures expanded), so the program's start-up decodes nothing and asks no image plugin.
bool writeArt(const QImage& drawn, QIODevice& out)
{
    // The palette's colours are opaque, so the two pictures become RGB32, while the icon keeps its
    // transparency as ARGB32. Either way a pixel takes four bytes.
    const QImage img = drawn.hasAlphaChannel() ? drawn.convertToFormat(QImage::Format_ARGB32)
                                               : drawn.convertToFormat(QImage::Format_RGB32);
    const char magic[8] = {'T', 'V', 'A', 'R', 'T', '1', 0, 0};
    // Width, height and Qt's format number follow the 8 magic bytes, so the pixels begin at byte
    // 20. Numbers and pixels are in the machine's own byte order, and a reader must expect the
    // same. The background at ratio 1 comes to 20 + 630 x 470 x 4 = 1184420 bytes.
    const quint32 header[3] = {quint32(img.width()), quint32(img.height()), quint32(img.format())};
    bool ok = out.write(magic, 8) == 8 &&
              out.write(reinterpret_cast<const char*>(header), sizeof header) == qint64(sizeof header);
    // Lines are written without padding, which 32-bit images don't have, and the first short write
    // ends the loop.
    for (int y = 0; ok && y < img.height(); ++y)
        ok = out.write(reinterpret_cast<const char*>(img.constScanLine(y)), img.width() * 4) ==
             img.width() * 4;
    return ok;
}

bool save(const QImage& img, const QDir& dir, const char* name)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    // The data goes to a temporary name and is renamed once complete, so a failed write leaves an
    // earlier picture in place. A leftover from a broken run is removed first.
    const QString partial = path + QStringLiteral(".tmp");
    QFile::remove(partial);
    QFile file(partial);
    // The ending of the name chooses the format. PNG is named outright because the temporary
    // name's ending wouldn't tell Qt. The flush is part of the test, as a full disk may show only
    // when buffered data is written out.
    const bool written = QString::fromLatin1(name).endsWith(QLatin1String(".art"))
                             ? file.open(QIODevice::WriteOnly) && writeArt(img, file) && file.flush()
                             : img.save(partial, "PNG");
    file.close();
    // QFile::rename refuses to replace an existing file, so the old one is removed just before,
    // and only after the new one has been written in full.
    if (!written || (QFile::exists(path) && !QFile::remove(path)) || !QFile::rename(partial, path)) {
        std::fprintf(stderr, "tarvolin-artgen: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the argument count is checked, because Qt takes its own options such as
    // -platform out of argc and argv, and before any font or text is used.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarvolin-artgen <output directory>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "tarvolin-artgen: cannot make %s\n", argv[1]);
        return 1;
    }
    // The .art files go into the program; the PNGs are there to be looked at.
    const std::pair<std::string, QImage> pictures[] = {
        {"background", background(1)},
        {"background@2x", background(2)},
        {"splash", splash(1)},
        {"splash@2x", splash(2)},
        {"icon", icon()},
    };
    bool ok = true;
    // Once a save fails, the remaining ones are skipped, here and in the icon loop, and the
    // program returns 1. Wrong usage returns 2, so a build script can tell them apart.
    for (const auto& [name, picture] : pictures)
        ok = ok && save(picture, out, (name + ".art").c_str()) && save(picture, out, (name + ".png").c_str());
    // The desktop's menu and task switcher ask for the icon at these sizes.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        ok = ok && save(desktopIcon(size), out, ("icon-" + std::to_string(size) + ".png").c_str());
    return ok ? 0 : 1;
}
