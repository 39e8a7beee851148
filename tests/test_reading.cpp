#include "common/text_search.h"
#include "ui/document_view.h"
#include "ui/find_window.h"
#include "files/settings_file.h"
#include "support/main_harness.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

using common::findIn;
using common::findWrapping;
using common::SearchDirection;
using common::SearchRequest;
using testing_support::Game;
using testing_support::MainWindow;

namespace {

SearchRequest forward(const QString& needle, bool matchCase = false)
{
    return {needle, matchCase, SearchDirection::Forward};
}
SearchRequest backward(const QString& needle, bool matchCase = false)
{
    return {needle, matchCase, SearchDirection::Backward};
}

TEST(TextSearch, FindsWithinLinesForwardBackwardAndRound)
{
    const QString text = QStringLiteral("\r\nThe Red key\r\nred door\r\nREDUX\rKelvin \u212Aey");
    const struct {
        const char* what;
        SearchRequest request;
        qsizetype from;
        std::optional<qsizetype> found;
        bool wrap;
    } cases[] = {
        {"first, without case", forward("red"), 0, 6, false},
        {"next after the first", forward("red"), 7, 15, false},
        {"none after the last", forward("red"), 28, std::nullopt, false},
        {"wrapping past the end", forward("red"), 28, 6, true},
        {"with case", forward("red", true), 0, 15, false},
        {"with case, upper", forward("REDUX", true), 0, 25, false},
        {"back from the end", backward("red"), text.size(), 25, false},
        {"back before the second", backward("red"), 15, 6, false},
        {"back wrapping past the start", backward("red"), 6, 25, true},
        {"no such word", forward("blue"), 0, std::nullopt, true},
        {"never across a line break", forward("key red"), 0, std::nullopt, true},
        {"a needle with a line break", forward("key\r\nred"), 0, std::nullopt, true},
        {"empty needle", forward(""), 0, std::nullopt, true},
        {"longer than the text", forward(QString(200, u'x')), 0, std::nullopt, true},
        {"letters that fold alike", forward("key"), 31, 38, false},
    };
    for (const auto& c : cases) {
        const auto got = c.wrap ? findWrapping(text, c.from, c.request) : findIn(text, c.from, c.request);
        EXPECT_EQ(got, c.found) << c.what;
    }
}

TEST(TextSearch, FindsAtEveryPositionOfALongText)
{
    // The wide scan takes eight positions at a time: a match must be found wherever it lies
    // in a block, and at the very end.
    QString text(1000, u'a');
    for (qsizetype at : {0, 1, 7, 8, 9, 15, 16, 500, 997}) {
        QString t = text;
        t.replace(at, 3, QStringLiteral("xYz"));
        EXPECT_EQ(findIn(t, 0, forward("XyZ")), at) << at;
        EXPECT_EQ(findIn(t, 0, forward("xYz", true)), at) << at;
        EXPECT_EQ(findIn(t, 0, forward("xyz", true)), std::nullopt) << at;
        EXPECT_EQ(findIn(t, t.size(), backward("xyz")), at) << at;
    }
}

struct Reading : ::testing::Test {
    MainWindow w;
    Form1* f = nullptr;
    void start()
    {
        // Each test starts from the declared look, whatever an earlier one kept.
        QFile::remove(files::SettingsFile::defaultPath());
        w.disk.writeConfig();
        w.disk.writeCatalogue({
            Game{.title = "Long Guide", .overview = "guide"},
            Game{.title = "Short One", .overview = "short"},
        });
        QByteArray guide;
        for (int i = 0; i < 300; ++i)
            guide += "Line " + QByteArray::number(i) + (i == 20 || i == 250 ? " the Red Key is here" : "") + "\r\n";
        w.disk.writeCdFile("overview/guide.txt", guide);
        w.disk.writeCdFile("overview/short.txt", "red\r\nkey");
        f = &w.start();
    }
    FindWindow* openFind()
    {
        QTest::keyClick(f, Qt::Key_F, Qt::ControlModifier);
        return f->findWindow();
    }
    void find(const QString& word)
    {
        FindWindow* find = f->findWindow();
        find->textBox->setText(word);
        QTest::keyClick(find->textBox, Qt::Key_Return);
    }
    QString marked() const
    {
        return f->text6().mid(f->ui.Text6->selectionStart(), f->ui.Text6->selectionLength());
    }
};

TEST_F(Reading, CtrlFOpensTheFindWindow)
{
    start();
    FindWindow* find = openFind();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isVisible());
    EXPECT_FALSE(find->isModal());
    EXPECT_EQ(find->windowTitle(), "Find");
    EXPECT_TRUE(find->findNext->isDefault());
    EXPECT_EQ(find->findNext->text(), "&Find Next");
    EXPECT_EQ(find->cancel->text(), "Cancel");
    EXPECT_EQ(find->matchCase->text(), "Match &case");
    EXPECT_FALSE(find->matchCase->isChecked());

    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(find->textBox);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->role(), QAccessible::EditableText);
    EXPECT_EQ(box->text(QAccessible::Name), "Find what");
    QAccessibleInterface* next = QAccessible::queryAccessibleInterface(find->findNext);
    EXPECT_EQ(next->text(QAccessible::Name), "Find Next");
    EXPECT_TRUE(next->state().defaultButton);

    QTest::keyClick(find, Qt::Key_Escape);
    EXPECT_FALSE(find->isVisible());
}

TEST_F(Reading, EnterAndF3FindTheNextMatchAndWrap)
{
    start();
    const QString value = f->text6();
    openFind();
    find("red key");
    EXPECT_EQ(marked(), "Red Key");
    const qsizetype first = f->ui.Text6->selectionStart();
    EXPECT_EQ(f->ui.Text6->lineAt(first), 21);

    QTest::keyClick(f->findWindow(), Qt::Key_F3);
    const qsizetype second = f->ui.Text6->selectionStart();
    EXPECT_GT(second, first);
    EXPECT_EQ(f->ui.Text6->lineAt(second), 251);
    // Scrolled so that the match is on screen.
    const QScrollBar* bar = f->ui.Text6->verticalScrollBar();
    EXPECT_LE(bar->value(), 251);
    EXPECT_GT(bar->value() + bar->pageStep(), 251);

    QTest::keyClick(f, Qt::Key_F3);  // from the main window as well, round to the first
    EXPECT_EQ(f->ui.Text6->selectionStart(), first);
    QTest::keyClick(f, Qt::Key_F3, Qt::ShiftModifier);  // back, round to the last
    EXPECT_EQ(f->ui.Text6->selectionStart(), second);
    QTest::keyClick(f->findWindow(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(f->ui.Text6->selectionStart(), first);

    EXPECT_EQ(f->text6(), value);  // what printing reads is untouched
    EXPECT_TRUE(w.doubles.boxes.shown.empty());
}

TEST_F(Reading, MatchCaseAndNoMatchSayCannotFind)
{
    start();
    openFind();
    f->findWindow()->matchCase->setChecked(true);
    find("red key");
    ASSERT_EQ(w.doubles.boxes.shown.size(), 1u);
    EXPECT_EQ(w.doubles.boxes.shown[0].prompt, "Cannot find \"red key\"");
    EXPECT_EQ(w.doubles.boxes.shown[0].type, 0);
    EXPECT_EQ(w.doubles.boxes.shown[0].title, "Tarvolin CD '96");
    EXPECT_EQ(f->ui.Text6->selectionLength(), 0);

    find("Red Key");
    EXPECT_EQ(marked(), "Red Key");
}

TEST_F(Reading, AMatchStaysWithinALineAndANewTextClearsIt)
{
    start();
    f->ui.List1->setCurrentRow(1);
    ASSERT_EQ(f->text6(), "\r\nred\r\nkey");
    openFind();
    find("red key");
    ASSERT_EQ(w.doubles.boxes.shown.size(), 1u);
    find("key");
    EXPECT_EQ(marked(), "key");
    f->ui.List1->setCurrentRow(0);
    EXPECT_EQ(f->ui.Text6->selectionLength(), 0);
}

TEST_F(Reading, TextSizeStepsWithinItsLimitsAndComesBack)
{
    start();
    EXPECT_DOUBLE_EQ(f->ui.Text6->font().pointSizeF(), 9.75);
    QTest::keyClick(f, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(f->ui.Text6->font().pointSizeF(), 11);
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(f, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(f->ui.Text6->font().pointSizeF(), 36);
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(f, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(f->ui.Text6->font().pointSizeF(), 6);
    QTest::keyClick(f, Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(f->ui.Text6->font().pointSizeF(), 9.75);

    // Ctrl with the wheel over the text does the same; the wheel alone scrolls.
    QWidget* area = f->ui.Text6->viewport();
    const QPoint at = area->rect().center();
    QWheelEvent up(at, area->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::ControlModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(area, &up);
    EXPECT_DOUBLE_EQ(f->ui.Text6->font().pointSizeF(), 11);
    QWheelEvent down(at, area->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(area, &down);
    EXPECT_DOUBLE_EQ(f->ui.Text6->font().pointSizeF(), 11);
}

TEST_F(Reading, CtrlMSwitchesToTheFixedFaceKeepingTheSize)
{
    start();
    const QString declared = f->ui.Text6->font().family();
    QTest::keyClick(f, Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(f, Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(f->fixedFace());
    EXPECT_EQ(f->ui.Text6->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    EXPECT_DOUBLE_EQ(f->ui.Text6->font().pointSizeF(), 11);
    QTest::keyClick(f, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(f->ui.Text6->font().family(), declared);
    EXPECT_DOUBLE_EQ(f->ui.Text6->font().pointSizeF(), 11);
}

TEST(ReadingSettings, KeptBetweenRunsAndWrittenOnlyOnAChange)
{
    const QString path = files::SettingsFile::defaultPath();
    QFile::remove(path);
    {
        MainWindow w;
        w.disk.writeConfig();
        w.disk.writeCatalogue({});
        w.start();
        EXPECT_FALSE(QFile::exists(path)) << "nothing is written before the user changes the look";
        QTest::keyClick(w.form.get(), Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClick(w.form.get(), Qt::Key_M, Qt::ControlModifier);
        EXPECT_TRUE(QFile::exists(path));
    }
    {
        MainWindow w;
        w.disk.writeConfig();
        w.disk.writeCatalogue({});
        Form1& f = w.start();
        EXPECT_DOUBLE_EQ(f.ui.Text6->font().pointSizeF(), 11);
        EXPECT_TRUE(f.fixedFace());
    }
    QFile::remove(path);
}

TEST(ReadingSettings, ADamagedOrForeignFileMeansTheDeclaredLook)
{
    const QString path = files::SettingsFile::defaultPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"garbage", [&] { testing_support::writeFile(path, QByteArray("\x00\xff[[[=\n\x01", 8)); }},
        {"values out of range", [&] { testing_support::writeFile(path, "[Text6]\npointSize=500\nfixedWidth=maybe\n"); }},
        {"not a number", [&] { testing_support::writeFile(path, "[Text6]\npointSize=big\n"); }},
        {"a directory", [&] { QDir().mkpath(path); }},
        {"a pipe", [&] { ::mkfifo(QFile::encodeName(path).constData(), 0600); }},
    };
    for (const auto& c : cases) {
        QFile::remove(path);
        QDir().rmdir(path);
        c.make();
        MainWindow w;
        w.disk.writeConfig();
        w.disk.writeCatalogue({});
        Form1& f = w.start();
        EXPECT_DOUBLE_EQ(f.ui.Text6->font().pointSizeF(), 9.75) << c.what;
        EXPECT_FALSE(f.fixedFace()) << c.what;
    }
    QFile::remove(path);
    QDir().rmdir(path);
}

} // namespace
