// The custom control kinds: the settings the behaviour code relies on, and how they look.
#include "platform/printing.h"
#include "support/doubles.h"
#include "ui/common_dialog.h"
#include "ui/fx_label.h"
#include "ui/gauge.h"
#include "ui/picture_widget.h"
#include "ui/shape.h"
#include "ui/ss_command.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Each test builds its widgets on its own stack, so by the time TearDown runs they should all be
// gone; the fixture turns a leftover window into a failure of the test that made it.
class CustomControls : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Objects given to deleteLater wait for an event loop, and none runs between tests.
        // Delivering those deletions here keeps a window that is already on its way out from being
        // counted as left open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "a window was left open";
    }
};

// RGB32 drops the alpha channel, so pictures taken in different states compare by visible colour
// alone.
QImage picture(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Pixels within a small distance of the colour, so anti-aliased text counts too.
int countColour(const QImage& image, QColor colour, int tolerance = 0)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The sum of the three channel differences is compared with the tolerance, and the
            // true or false result adds 1 or 0. With tolerance 120, a pixel of (200, 30, 30) is 55
            // + 30 + 30 = 115 from red and counts; with tolerance 0 the colour must match exactly.
            n += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                     std::abs(c.blue() - colour.blue()) <=
                 tolerance;
        }
    }
    return n;
}

// A window holding an SSCommand and a line edit to take the focus from it.
struct CommandWindow {
    QWidget window;
    // The window is declared first because both children take it as their parent when they are
    // constructed, and it deletes them when it goes.
    SSCommand* command = new SSCommand(&window);
    QLineEdit* other = new QLineEdit(&window);
    CommandWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(command);
        layout->addWidget(other);
        // The ampersand makes W the access key, which the click test presses as Alt+W.
        command->setText("&Walkthrough");
        command->setFixedSize(100, 28);
        window.show();
        window.activateWindow();
        // Focus and access keys need an active window, so the constructor waits for it. This is an
        // EXPECT because the fatal ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

TEST_F(CustomControls, PictureWidgetDrawsItsArtAroundItsControlsAndWhiteBeyondIt)
{
    const QImage art = artPicture("background").toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(art.isNull());
    PictureWidget w;
    // The widget is 40 pixels wider and 30 pixels taller than the art, which leaves a strip on the
    // right and one at the bottom for the white checks.
    w.resize(art.width() + 40, art.height() + 30);
    w.setArt("background");
    // A control that paints all of its own area leaves the picture with a hole to draw around.
    auto* box = new QTextEdit(&w);
    // The box covers x 100 to 299 and y 100 to 199. The sample points (350, 150), (150, 90) and
    // (150, 210) lie just to its right, above and below, where the art must still show.
    box->setGeometry(100, 100, 200, 100);
    QPalette yellow = box->palette();
    yellow.setColor(QPalette::Base, Qt::yellow);
    box->setPalette(yellow);
    const QImage shot = picture(w);
    for (const QPoint p : {QPoint(5, 5), QPoint(art.width() - 1, art.height() - 1), QPoint(350, 150),
                           QPoint(150, 90), QPoint(150, 210)})
        EXPECT_EQ(shot.pixel(p), art.pixel(p)) << p.x() << "," << p.y();
    EXPECT_EQ(shot.pixelColor(150, 150), QColor(Qt::yellow)) << "the control's own area";
    for (const QPoint p :
         {QPoint(art.width() + 10, 5), QPoint(5, art.height() + 10), QPoint(w.width() - 1, w.height() - 1)})
        EXPECT_EQ(shot.pixelColor(p), QColor(Qt::white)) << p.x() << "," << p.y();

    PictureWidget bare;
    bare.resize(50, 40);
    EXPECT_EQ(countColour(picture(bare), Qt::white), 50 * 40) << "no picture: all white";
}

TEST_F(CustomControls, SSCommandSettings)
{
    SSCommand command;
    EXPECT_EQ(command.foreColor(), QColor(Qt::black));
    EXPECT_EQ(command.font3D(), 0);
    command.setForeColor(Qt::red);
    command.setFont3D(SSCommand::InsetLight);
    EXPECT_EQ(command.foreColor(), QColor(Qt::red));
    // The number is checked as well as the name, since the setting can also be given as a plain
    // integer property, as below.
    EXPECT_EQ(command.font3D(), 3);
    // The settings are properties, so the forms can set them.
    EXPECT_TRUE(command.setProperty("foreColor", QColor(Qt::blue)));
    // setProperty returns true only for a declared property, and reading back through the getter
    // shows that both ways reach the same setting.
    EXPECT_EQ(command.foreColor(), QColor(Qt::blue));
    EXPECT_TRUE(command.setProperty("font3D", 0));
    EXPECT_EQ(command.font3D(), 0);
    // Tab focus is one bit of the policy, so a policy that also accepts clicks passes too.
    EXPECT_NE(command.focusPolicy() & Qt::TabFocus, 0);
}

TEST_F(CustomControls, SSCommandLooksDifferFlatInsetAndDisabled)
{
    SSCommand command;
    command.setText("&Cheats \\ Hints");
    command.resize(106, 28);
    command.setForeColor(Qt::black);
    // This picture is the reference. Each later one changes a single setting, and that setting is
    // put back before the next, so a difference has one cause.
    const QImage flat = picture(command);
    command.setFont3D(SSCommand::InsetLight);
    const QImage inset = picture(command);
    command.setFont3D(SSCommand::Flat);
    command.setForeColor(Qt::red);
    const QImage red = picture(command);
    command.setForeColor(Qt::black);
    command.setEnabled(false);
    const QImage disabled = picture(command);

    EXPECT_NE(flat, inset);
    EXPECT_NE(flat, red);
    EXPECT_NE(flat, disabled);
    EXPECT_GT(countColour(red, Qt::red, 120), 20);
    // With the same tolerance the black caption gives no red pixels, so the count above comes from
    // the caption colour and not from the bevel or face.
    EXPECT_EQ(countColour(flat, Qt::red, 120), 0);
    // Inset: a light copy of the caption appears beside the dark one.
    EXPECT_GT(countColour(inset, Qt::white), countColour(flat, Qt::white));
    // A disabled caption is greyed: none of it is drawn in its own colour any more.
    EXPECT_LT(countColour(disabled, Qt::black), countColour(flat, Qt::black));
    // Raised bevel: light above-left, dark below-right of the face.
    EXPECT_EQ(flat.pixelColor(1, 1), QColor(Qt::white));
    // The button is 106 by 28, so (104, 26) is one pixel in from the bottom right corner, as (1,
    // 1) is from the top left.
    EXPECT_LT(flat.pixelColor(104, 26).lightness(), flat.pixelColor(50, 2).lightness());
}

TEST_F(CustomControls, SSCommandClicksBySpaceEnterAccessKeyAndMouse)
{
    CommandWindow w;
    QSignalSpy clicks(w.command, &SSCommand::clicked);
    w.command->setFocus();
    QTest::keyClick(w.command, Qt::Key_Space);
    QTest::keyClick(w.command, Qt::Key_Return);
    QTest::keyClick(w.command, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::mouseClick(w.command, Qt::LeftButton);
    // One click each for Space, Return, the keypad's Enter and the mouse. Return and Enter are
    // separate key codes in Qt, so both are tried.
    EXPECT_EQ(clicks.count(), 4);

    // The access key works from anywhere in the window and takes the focus.
    w.other->setFocus();
    QTest::keyClick(w.other, Qt::Key_W, Qt::AltModifier);
    // The click may arrive through the event loop, so the count is polled instead of being read at
    // once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks.count() == 5; }));

    // Disabled, nothing clicks it.
    w.command->setEnabled(false);
    QTest::mouseClick(w.command, Qt::LeftButton);
    QTest::keyClick(w.other, Qt::Key_W, Qt::AltModifier);
    // A click that came late would be missed by an immediate check, so events are processed for a
    // while before the count is compared.
    QTest::qWait(200);
    EXPECT_EQ(clicks.count(), 5);
}

TEST_F(CustomControls, SSCommandReportsLostFocus)
{
    CommandWindow w;
    QSignalSpy lost(w.command, &SSCommand::lostFocus);
    w.command->setFocus();
    ASSERT_TRUE(w.command->hasFocus());
    EXPECT_EQ(lost.count(), 0);
    QTest::keyClick(w.command, Qt::Key_Tab);
    EXPECT_TRUE(w.other->hasFocus());
    EXPECT_EQ(lost.count(), 1);
    // Disabling the button that has the focus moves the focus on, and that is a loss too.
    w.command->setFocus();
    // The button took the focus back just before this, so disabling it is the second loss.
    w.command->setEnabled(false);
    EXPECT_FALSE(w.command->hasFocus());
    EXPECT_EQ(lost.count(), 2);
}

TEST_F(CustomControls, GaugeClampsAndFillsInProportion)
{
    Gauge gauge;
    EXPECT_EQ(gauge.value(), 0);
    EXPECT_EQ(gauge.foreColor(), QColor(Qt::blue));
    struct Case {
        int set;
        int shown;
    };
    for (const Case c :
         {Case{50, 50}, Case{-5, 0}, Case{100, 100}, Case{150, 100}, Case{0, 0}, Case{37, 37}}) {
        gauge.setValue(c.set);
        EXPECT_EQ(gauge.value(), c.shown) << c.set;
    }

    gauge.resize(154, 26);
    // Two pixels of frame on each side leave 150 of the 154 columns to fill.
    const int inner = 154 - 4; // inside the two-pixel sunken frame
    // The quarter pins the rounding: 150 * 25 / 100 is 37 in integer arithmetic, so the half
    // column is dropped.
    for (int value : {0, 25, 50, 100}) {
        gauge.setValue(value);
        const QImage image = picture(gauge);
        int filled = 0;
        for (int x = 0; x < image.width(); ++x)
            filled += image.pixelColor(x, 13) == QColor(Qt::blue);
        EXPECT_EQ(filled, inner * value / 100) << value;
        if (filled) {
            EXPECT_EQ(image.pixelColor(2, 13), QColor(Qt::blue)) << "fills from the left";
        }
    }
    // The frame is sunken: dark above, light below.
    const QImage image = picture(gauge);
    // The loop ended at 100, so this is a full gauge; rows 0 and 25 are the top and bottom edges
    // of its 26 rows.
    EXPECT_LT(image.pixelColor(70, 0).lightness(), image.pixelColor(70, 25).lightness());
}

TEST_F(CustomControls, ShapeDrawsATwoPixelOutlineInsideItsBounds)
{
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, Qt::white);
    window.setPalette(pal);
    window.resize(60, 40);
    auto* shape = new Shape(&window);
    shape->setBorderWidth(2);
    // The bounds cover x 10 to 39 and y 10 to 29, so a two-pixel outline takes columns 10, 11, 38
    // and 39 along row 20.
    shape->setGeometry(10, 10, 30, 20);
    const QImage image = picture(window);
    const QColor black(Qt::black), white(Qt::white);
    // Outside the bounds nothing, the two outer pixel rows and columns black, then the inside clear.
    EXPECT_EQ(image.pixelColor(9, 20), white);
    EXPECT_EQ(image.pixelColor(10, 20), black);
    EXPECT_EQ(image.pixelColor(11, 20), black);
    EXPECT_EQ(image.pixelColor(12, 20), white);
    EXPECT_EQ(image.pixelColor(39, 20), black);
    EXPECT_EQ(image.pixelColor(38, 20), black);
    EXPECT_EQ(image.pixelColor(37, 20), white);
    EXPECT_EQ(image.pixelColor(40, 20), white);
    EXPECT_EQ(image.pixelColor(25, 10), black);
    EXPECT_EQ(image.pixelColor(25, 29), black);
    EXPECT_EQ(image.pixelColor(25, 30), white);
    EXPECT_EQ(image.pixelColor(25, 15), white);
    // The shape must let clicks through to whatever lies beneath it.
    EXPECT_TRUE(shape->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(CustomControls, FXLabelEmbossesItsCaption)
{
    // The background is slightly off white, so exact white pixels can be credited to the
    // embossing.
    const QColor purple(64, 0, 64), yellow(255, 255, 224);
    FXLabel label;
    label.setAutoFillBackground(true);
    QPalette pal = label.palette();
    pal.setColor(QPalette::Window, yellow);
    pal.setColor(QPalette::WindowText, purple);
    label.setPalette(pal);
    QFont font = label.font();
    font.setPointSize(14);
    font.setBold(true);
    label.setFont(font);
    label.resize(130, 28);
    label.setAlignment(Qt::AlignCenter);
    label.setText("Overview");
    EXPECT_EQ(label.text(), "Overview");
    const QImage image = picture(label);
    EXPECT_GT(countColour(image, purple), 20);
    EXPECT_GT(countColour(image, Qt::white), 10) << "the light copy under the text";
    EXPECT_EQ(image.pixelColor(1, 1), yellow);
    // An "&" in a heading is text, not an access key.
    label.setText("Cheats & Hints");
    EXPECT_EQ(label.text(), "Cheats & Hints");
}

TEST_F(CustomControls, CommonDialogHandsItsSettingsToThePrintDialog)
{
    testing_doubles::Doubles doubles;
    CommonDialog dialog;
    dialog.setCancelError(true);
    dialog.setCopies(1);
    const unsigned flags = platform::PD_NOSELECTION | platform::PD_NOPAGENUMS |
                           platform::PD_DISABLEPRINTTOFILE | platform::PD_HIDEPRINTTOFILE;
    EXPECT_EQ(flags, 0x18000Cu);
    dialog.setFlags(flags);

    // Cancelled: false, and the copies stay as they were.
    doubles.print.confirm = false;
    // This differs from the 1 set above, so a cancelled dialog that still handed back its number
    // would be noticed.
    doubles.print.copies = 5;
    EXPECT_FALSE(dialog.showPrinter());
    EXPECT_EQ(dialog.copies(), 1);
    EXPECT_TRUE(dialog.cancelError());

    // Confirmed: the chosen number of copies is read back.
    doubles.print.confirm = true;
    doubles.print.copies = 3;
    EXPECT_TRUE(dialog.showPrinter());
    EXPECT_EQ(dialog.copies(), 3);

    ASSERT_EQ(doubles.print.requests.size(), 2u);
    // Both requests carry 1 copy: the cancelled one changed nothing, and the second was made
    // before 3 was read back.
    for (const platform::PrintDialogRequest& r : doubles.print.requests) {
        EXPECT_EQ(r.copies, 1);
        EXPECT_EQ(r.flags, 0x18000Cu);
    }
}

TEST_F(CustomControls, CommonDialogIsNeverSeen)
{
    QWidget window;
    auto* dialog = new CommonDialog(&window);
    window.show();
    EXPECT_FALSE(dialog->isVisible());
    // Asking for it directly must have no effect either, whether through show or setVisible.
    dialog->show();
    dialog->setVisible(true);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->focusPolicy(), Qt::NoFocus);
}

} // namespace
