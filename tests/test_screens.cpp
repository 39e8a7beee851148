// Windows on any screen: where each one stands at scale factors 1, 1.5 and 2 on a 1024 x 768
// screen, the art drawn for the screen's density, and the borderless main window dragged by
// its picture.
#include "platform/screen.h"
#include "support/main_harness.h"
#include "ui/art_picture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <utility>

using testing_support::Game;
using testing_support::MainWindow;

namespace {

// ---- the rule that keeps a frame on the screen ----------------------------------------------

TEST(KeptOnScreen, AFrameStaysWhereItFitsAndIsOtherwiseMovedInTopLeftFirst)
{
    const QRect whole(0, 0, 1024, 768);
    const QRect belowAPanel(0, 24, 1024, 744);
    const struct {
        const char* name;
        QRect area;
        QPoint wanted;
        QSize outer;
        QPoint expected;
    } cases[] = {
        {"fits", whole, {100, 100}, {200, 100}, {100, 100}},
        {"fits exactly", whole, {824, 668}, {200, 100}, {824, 668}},
        {"over the right and lower edges", whole, {900, 700}, {200, 100}, {824, 668}},
        {"over the left and upper edges", whole, {-50, -20}, {200, 100}, {0, 0}},
        {"wider and taller than the screen", whole, {-113, -85}, {1250, 938}, {0, 0}},
        {"wider only", whole, {-10, 300}, {1100, 100}, {0, 300}},
        {"under a panel at the top", belowAPanel, {10, 0}, {200, 100}, {10, 24}},
        {"taller than the space below a panel", belowAPanel, {0, 0}, {300, 760}, {0, 24}},
    };
    testing_doubles::Doubles doubles;
    for (const auto& c : cases) {
        doubles.screen.value = QSize(1024, 768);
        doubles.screen.available = c.area;
        EXPECT_EQ(platform::keptOnScreen(c.wanted, c.outer), c.expected) << c.name;
    }
    // Centred on the whole screen, as declared, where that fits.
    doubles.screen.available.reset();
    EXPECT_EQ(platform::centredOnScreen({625, 469}), QPoint(199, 149));
    doubles.screen.value = QSize(512, 384);
    EXPECT_EQ(platform::centredOnScreen({625, 469}), QPoint(0, 0));
}

// ---- the real program at each scale factor --------------------------------------------------

// What the probe saw: rectangles in device-independent pixels, the picture at device pixels.
struct Seen {
    QRect available;
    double ratio = 0;
    std::map<QString, QRect> frames;
    QImage background;
};

QRect rectOf(const QJsonValue& v)
{
    const QJsonArray a = v.toArray();
    return a.size() == 4 ? QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()) : QRect();
}

// The program installed as the installer leaves it (C:\VELMARO\ and the CD in drive D:), run
// on a 1024 x 768 screen at the given scale factor.
Seen runAtScale(const char* factor)
{
    Seen seen;
    QTemporaryDir dir;
    const QString root = dir.path();
    const auto write = [](const QString& path, const QByteArray& bytes) {
        EXPECT_TRUE(testing_support::writeFile(path, bytes)) << path.toStdString();
    };
    write(root + "/c/VELMARO/velmaro.ini", "D:\\\r\nC:\\VELMARO\\\r\n");
    EXPECT_TRUE(testing_support::writeCatalogue(root + "/c/VELMARO/TARVOLIN.MDB",
                                                {Game{.title = "Velma's Revenge", .overview = "velma"}}));
    write(root + "/cd/overview/velma.txt", "An airship and a grudge.\r\n");
    write(root + "/config/tarvolin/drives.conf", ("C=" + root + "/c\nD=" + root + "/cd\n").toUtf8());
    write(root + "/screen.json",
          R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1024, "height": 768,
                           "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1.0}]})");

    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + root + "/screen.json");
    env.insert("QT_SCALE_FACTOR", factor);
    env.insert("XDG_CONFIG_HOME", root + "/config");
    probe.setProcessEnvironment(env);
    probe.setWorkingDirectory(root + "/c/VELMARO");
    probe.start(TARVOLIN_SCREEN_PROBE, {root});
    const bool ended = probe.waitForFinished(60000);
    EXPECT_TRUE(ended && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
        << "the probe failed: " << probe.readAllStandardError().toStdString();

    QFile file(root + "/windows.json");
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "the probe wrote nothing";
        return seen;
    }
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    seen.available = rectOf(o["available"]);
    seen.ratio = o["ratio"].toDouble();
    for (const char* name : {"Form1", "menuBar", "Form2", "Form3", "Form4", "Form5", "Form6", "Find"})
        seen.frames[name] = rectOf(o[name]);
    seen.background.load(root + "/background.png");
    return seen;
}

// Detail: the mean squared second difference of the grey levels, across and down.
double sharpness(const QImage& picture)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    long n = 0;
    for (int y = 1; y + 1 < grey.height(); ++y) {
        const uchar* above = grey.constScanLine(y - 1);
        const uchar* line = grey.constScanLine(y);
        const uchar* below = grey.constScanLine(y + 1);
        for (int x = 1; x + 1 < grey.width(); ++x) {
            const double across = line[x - 1] - 2.0 * line[x] + line[x + 1];
            const double down = above[x] - 2.0 * line[x] + below[x];
            sum += across * across + down * down;
            ++n;
        }
    }
    return n ? sum / n : 0;
}

QRect scaled(const QRect& r, double f)
{
    return {int(std::lround(r.x() * f)), int(std::lround(r.y() * f)), int(std::lround(r.width() * f)),
            int(std::lround(r.height() * f))};
}

TEST(AnyScale, EveryWindowLiesOnA1024x768ScreenAndThePicturesAreDrawnForIt)
{
    // Parts of the background picture that no control covers: the logo's lettering and the
    // upper half of the CD, in the main window's client coordinates.
    const QRect logo(330, 284, 280, 28);
    const QRect disc(322, 322, 90, 62);
    const QImage art1x = artPicture("background", 1).toImage();
    ASSERT_FALSE(art1x.isNull());

    for (const char* factor : {"1", "1.5", "2"}) {
        SCOPED_TRACE(std::string("QT_SCALE_FACTOR=") + factor);
        const double f = std::stod(factor);
        const Seen seen = runAtScale(factor);
        const QRect area = seen.available;
        EXPECT_EQ(seen.ratio, f);
        EXPECT_NEAR(area.width(), 1024 / f, 1);
        EXPECT_NEAR(area.height(), 768 / f, 1);

        // Every frame's top left corner on the screen, the whole frame wherever it fits.
        for (const auto& [name, frame] : seen.frames) {
            SCOPED_TRACE(name.toStdString());
            ASSERT_FALSE(frame.isEmpty());
            EXPECT_TRUE(area.contains(frame.topLeft()));
            if (frame.width() <= area.width() && frame.height() <= area.height()) {
                EXPECT_TRUE(area.contains(frame));
            }
        }
        // The menu bar of the main window on the screen, its first menu within reach.
        const QRect bar = seen.frames.at("menuBar");
        EXPECT_TRUE(area.contains(QRect(bar.topLeft(), QSize(60, bar.height()))));

        // The declared places where the screen holds them: the main window and the splash
        // centred, the print window at its design position, the picker at a quarter of the
        // free width and a third of the free height, the copy dialogs centred.
        const auto fits = [&](const QRect& frame) {
            return frame.width() <= area.width() && frame.height() <= area.height();
        };
        const auto centred = [&](const QRect& frame) {
            return QPoint((area.width() - frame.width()) / 2, (area.height() - frame.height()) / 2);
        };
        const QRect form1 = seen.frames.at("Form1");
        EXPECT_EQ(form1.size(), QSize(625, 469));
        EXPECT_EQ(form1.topLeft(), fits(form1) ? centred(form1) : area.topLeft());
        if (f == 2) {
            EXPECT_EQ(form1.topLeft(), QPoint(0, 0)); // larger than the 512 x 384 screen
        }
        EXPECT_EQ(seen.frames.at("Form3").topLeft(), centred(seen.frames.at("Form3")));
        EXPECT_EQ(seen.frames.at("Form2").topLeft(), QPoint(230, 189));
        const QRect form4 = seen.frames.at("Form4");
        EXPECT_EQ(form4.topLeft(),
                  QPoint((area.width() - form4.width()) / 4, (area.height() - form4.height()) / 3));
        for (const char* dialog : {"Form5", "Form6"}) {
            EXPECT_EQ(seen.frames.at(dialog).topLeft(), centred(seen.frames.at(dialog))) << dialog;
        }

        // The logo and the CD as drawn for the screen: the 1x art itself at 1, and at 1.5 and 2
        // more detail than the 1x art scaled up to the same size.
        ASSERT_FALSE(seen.background.isNull());
        EXPECT_NEAR(seen.background.width(), 625 * f, 1);
        for (const QRect& part : {logo, disc}) {
            const QImage shown = seen.background.copy(scaled(part, f)).convertToFormat(QImage::Format_RGB32);
            const QImage blownUp = art1x.copy(part)
                                       .scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                       .convertToFormat(QImage::Format_RGB32);
            if (f == 1) {
                EXPECT_EQ(shown, blownUp);
            } else {
                EXPECT_NE(shown, blownUp);
                EXPECT_GT(sharpness(shown), 1.3 * sharpness(blownUp))
                    << "shown " << sharpness(shown) << ", 1x scaled up " << sharpness(blownUp);
            }
        }
    }
}

TEST(AnyScale, OnlyThePictureForTheScreensRatioIsRead)
{
    const struct {
        qreal screen;
        qreal drawn;
    } cases[] = {{1, 1}, {1.25, 2}, {1.5, 2}, {2, 2}, {3, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(artRatio(c.screen), c.drawn) << c.screen;
        const QPixmap picture = artPicture("background", c.screen);
        ASSERT_FALSE(picture.isNull()) << c.screen;
        EXPECT_EQ(picture.devicePixelRatio(), c.drawn) << c.screen;
        EXPECT_EQ(picture.deviceIndependentSize(), QSizeF(630, 470)) << c.screen;
    }
    EXPECT_EQ(artPicture("splash", 2).size(), QSize(790, 554));
}

// ---- the borderless main window -------------------------------------------------------------

TEST(Borderless, DraggingTheBackgroundMovesTheMainWindowAndAControlDoesNot)
{
    MainWindow w;
    w.disk.writeConfig();
    w.disk.writeCatalogue({Game{.title = "Velma's Revenge"}, Game{.title = "Mistfall"}});
    Form1& f = w.start();
    QWidget* picture = f.ui.centralwidget;
    const QPoint before = f.pos();

    // Over the logo, where only the picture lies; then on a transparent label over it.
    const std::pair<QWidget*, QPoint> grips[] = {{picture, QPoint(400, 280)},
                                                 {f.ui.Label6, f.ui.Label6->rect().center()}};
    for (const auto& [under, grip] : grips) {
        const QPoint start = f.pos();
        QTest::mousePress(under, Qt::LeftButton, {}, grip);
        QTest::mouseMove(under, grip + QPoint(30, -20));
        QTest::mouseRelease(under, Qt::LeftButton, {}, grip + QPoint(30, -20));
        EXPECT_EQ(f.pos(), start + QPoint(30, -20)) << under->objectName().toStdString();
    }
    EXPECT_EQ(f.pos(), before + QPoint(60, -40));

    // A press in the game list picks a game, and one in the document text (which passes the
    // press on, since it takes no focus) is the text's: the window stays where it is.
    const QPoint still = f.pos();
    const std::pair<QWidget*, QPoint> controls[] = {
        {f.ui.List1->viewport(), f.ui.List1->entryRect(1).center()},
        {f.ui.Text6->viewport(), QPoint(40, 20)},
    };
    for (const auto& [control, at] : controls) {
        QTest::mousePress(control, Qt::LeftButton, {}, at);
        QTest::mouseMove(control, at + QPoint(30, 5));
        QTest::mouseRelease(control, Qt::LeftButton, {}, at + QPoint(30, 5));
        EXPECT_EQ(f.pos(), still) << control->parentWidget()->objectName().toStdString();
    }
    EXPECT_EQ(f.ui.List1->currentRow(), 1);
}

} // namespace
