#include "ui/program_style.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QIcon>
#include <QPushButton>
#include <QStyle>
#include <gtest/gtest.h>

namespace {

// The program's style, as runProgram installs it.
QStyle* programStyle()
{
    static const bool installed = [] {
        installProgramStyle();
        return true;
    }();
    (void)installed;
    return QApplication::style();
}

TEST(ProgramStyle, DialogAndMessageIconsAreMadeOnceWhereverTheyAreAskedFor)
{
    QStyle* style = programStyle();
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    for (const QStyle::StandardPixmap icon : {QStyle::SP_DialogOkButton, QStyle::SP_DialogCancelButton,
                                              QStyle::SP_MessageBoxQuestion, QStyle::SP_MessageBoxWarning}) {
        SCOPED_TRACE(int(icon));
        const QIcon first = style->standardIcon(icon);
        EXPECT_FALSE(first.isNull());
        EXPECT_EQ(style->standardIcon(icon, nullptr, &box).cacheKey(), first.cacheKey());
        EXPECT_EQ(style->standardIcon(icon).cacheKey(), first.cacheKey());
    }
    // A button box shows that one icon, where the style gives its buttons icons.
    QDialogButtonBox another(QDialogButtonBox::Ok);
    if (style->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons, nullptr, &another)) {
        EXPECT_EQ(another.button(QDialogButtonBox::Ok)->icon().cacheKey(),
                  style->standardIcon(QStyle::SP_DialogOkButton).cacheKey());
    }
    // Other icons are the style's own, made each time as it makes them.
    EXPECT_FALSE(style->standardIcon(QStyle::SP_DirIcon).isNull());
}

TEST(ProgramStyle, TheMenuBarOverflowIconIsNeverMade)
{
    QStyle* style = programStyle();
    EXPECT_TRUE(style->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).isNull());
    EXPECT_TRUE(style->standardIcon(QStyle::SP_ToolBarVerticalExtensionButton).isNull());
}

} // namespace
