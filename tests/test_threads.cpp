// The font configuration loaded on a thread of its own while the interface thread starts using
// fonts, as the program's first lines do. Run under ThreadSanitizer by ./build.sh tsan, beside
// the catalogue's reads in parts and the early read.
#include "platform/font_warm_up.h"
#include "support/qt_main.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <gtest/gtest.h>

TEST(Threads, FontsAreUsedWhileTheFontConfigurationLoadsBesideThem)
{
    testing_support::app();
    for (int round = 0; round < 3; ++round) {
        platform::FontWarmUp warmUp;
        const QStringList families = QFontDatabase::families();
        const QFontMetrics metrics(QFont(QStringLiteral("Liberation Sans"), 12));
        EXPECT_GT(metrics.horizontalAdvance(QStringLiteral("Tarvolin CD '96")), 0);
        warmUp.wait();
        EXPECT_FALSE(families.isEmpty());
    }
}

TEST(Threads, TheDesktopSansSerifFaceIsNamedAsQtWouldFindIt)
{
    testing_support::app();
    const QFont before = QGuiApplication::font();
    QFont asked = before;
    asked.setFamily(QStringLiteral("Sans Serif"));
    QGuiApplication::setFont(asked);
    const QString found = QFontInfo(asked).family();
    {
        platform::FontWarmUp warmUp;
        warmUp.nameTheDesktopFace();
    }
    EXPECT_EQ(QGuiApplication::font().family(), found);
    EXPECT_EQ(QGuiApplication::font().pointSizeF(), asked.pointSizeF());

    // Any other face is left as it is asked for.
    QFont other = before;
    other.setFamily(QStringLiteral("Liberation Serif"));
    QGuiApplication::setFont(other);
    {
        platform::FontWarmUp warmUp;
        warmUp.nameTheDesktopFace();
    }
    EXPECT_EQ(QGuiApplication::font().family(), "Liberation Serif");
    QGuiApplication::setFont(before);
}
