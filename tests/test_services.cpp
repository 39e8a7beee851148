#include "platform/message_box.h"
#include "support/doubles.h"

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
