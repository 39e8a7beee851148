#include "platform/message_box.h"
#include "support/doubles.h"
#include "support/modal_dialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <gtest/gtest.h>

TEST(MessageBoxes, UntitledBoxCarriesTheApplicationTitle)
{
    testing_doubles::Doubles doubles;
    platform::MsgBox("hello");
    platform::MsgBox("named", platform::MB_OK, "Exit");
    ASSERT_EQ(doubles.boxes.shown.size(), 2u);
    EXPECT_EQ(doubles.boxes.shown[0].title, "Tarvolin CD '96");
    EXPECT_EQ(doubles.boxes.shown[1].title, "Exit");
}

TEST(MessageBoxes, EveryLineEndBecomesOneBreak)
{
    EXPECT_EQ(platform::normaliseLineBreaks("a\r\nb\rc\nd\r\n\r\ne"), "a\nb\nc\nd\n\ne");
}

TEST(MessageBoxes, AQtBoxIsWideEnoughForItsTitle)
{
    // The Qt boxes themselves, with no double in place. The desktop draws the title in a bar of
    // its own, bold in most themes, beside a window icon and two or three buttons.
    const struct {
        const char* prompt;
        const char* title;
    } cases[] = {
        {"OK", "Tarvolin CD '96"},
        {"Invalid path !", "Tarvolin CD '96"},
        {"Done.", "About The Tarvolin CD '96"},
    };
    QFont bold = QApplication::font("QMessageBox");
    bold.setBold(true);
    for (const auto& c : cases) {
        int width = 0;
        testing_support::whileOpen<QMessageBox>(
            [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
            [&](QMessageBox& box) {
                EXPECT_EQ(box.windowTitle(), c.title);
                width = box.width();
            },
            [&] { platform::MsgBox(c.prompt, platform::MB_OK, c.title); });
        EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(c.title) + 3 * 24) << c.title;
    }
}
