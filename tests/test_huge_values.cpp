// Catalogue and configuration values of many megabytes: every main-window step still works on
// the whole value, and no control lays out more than the start of it.
#include "catalogue/data_control.h"
#include "support/main_harness.h"
#include "support/time_limit.h"
#include "ui/ss_command.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

using testing_support::Game;
using testing_support::MainWindow;
using testing_support::withinSeconds;

namespace {

// Counted in UTF-16 units, as QString::size gives them. It is an upper bound in every step and
// also the exact cut expected of Label4 and Text1.
constexpr qsizetype kShown = 1024;

// The longest text any control of any open window holds to show (Text6 shows only the lines
// on screen and is left out).
qsizetype longestShownText()
{
    qsizetype longest = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // findChildren goes down through nested widgets, so controls inside frames are reached
        // too.
        for (QWidget* w : window->findChildren<QWidget*>()) {
            // Stays 0 for a widget of any other kind. A list counts by its longest item, not by
            // the sum of its items.
            qsizetype n = 0;
            if (auto* label = qobject_cast<QLabel*>(w))
                n = label->text().size();
            else if (auto* edit = qobject_cast<QTextEdit*>(w))
                n = edit->toPlainText().size();
            else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
                n = plain->toPlainText().size();
            else if (auto* line = qobject_cast<QLineEdit*>(w))
                n = line->text().size();
            else if (auto* list = qobject_cast<QListWidget*>(w))
                for (int i = 0; i < list->count(); ++i)
                    n = std::max(n, list->item(i)->text().size());
            else if (auto* games = qobject_cast<GameList*>(w))
                for (int i = 0; i < games->count(); ++i)
                    n = std::max(n, games->text(i).size());
            longest = std::max(longest, n);
        }
    }
    return longest;
}

// One run of the test. A single value is huge in each case, so a failure points at that value. The
// config holds two lines ended by CR LF: the CD root, then the folder that files are copied to.
struct HugeCase {
    const char* name;
    QString title; // of the first game
    QString publisher; // of the first game
    QByteArray config;
};

TEST(HugeValues, EveryStepWorksOnTheWholeValueAndShowsOnlyItsStart)
{
    // Megabytes are enough: half of one took the title box 39 s to lay out before the mend.
    const QString bigTitle = QString(8 * 1024 * 1024, u'T') + "1";
    // A second title with the same first characters: only the whole title tells them apart.
    const QString twinTitle = QString(kShown * 2, u'T') + "2";
    const HugeCase cases[] = {
        {"8 MB title", bigTitle, "Quillon Soft", "D:\\\r\nC:\\VELMARO\\\r\n"},
        {"8 MB publisher", "Harbour Lights", QString(8 * 1024 * 1024, u'P'), "D:\\\r\nC:\\VELMARO\\\r\n"},
        {"16 MB CD root", "Harbour Lights", "Quillon Soft",
         "D:\\" + QByteArray(16 * 1024 * 1024, 'x') + "\\\r\nC:\\VELMARO\\\r\n"},
    };
    for (const HugeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The short configurations are 18 bytes long and the huge one over 16 million, so 1024
        // parts them clearly.
        const bool cdRootHuge = c.config.size() > 1024;
        MainWindow w;
        // Everything is on disk before start() runs, because the checks right after start-up
        // already expect the title, publisher and overview.
        w.disk.writeConfig(c.config);
        w.disk.writeCatalogue({
            Game{.title = c.title,
                 .overview = "first",
                 .walkthru = "w1",
                 .cheats = "c1",
                 .utilities = "tool",
                 .publisher = c.publisher},
            Game{.title = twinTitle, .overview = "twin"},
        });
        // File names follow the catalogue fields above: overview "first" is overview/first.txt,
        // while utilities "tool" names a folder.
        w.disk.writeCdFile("overview/first.txt", "the first game");
        w.disk.writeCdFile("overview/twin.txt", "the twin");
        w.disk.writeCdFile("walkthru/w1.txt", "Go north.");
        w.disk.writeCdFile("cheat/c1.txt", "IDKFA");
        w.disk.writeCdFile("utility/tool/velma.txt", "A tool");
        w.disk.writeCdFile("utility/tool/tool.exe", "x");
        // Pending events are handled before the measuring, so text that a control receives through
        // the event loop is counted as well.
        const auto step = [&](const char* what, const std::function<void()>& run) {
            SCOPED_TRACE(what);
            withinSeconds(60, std::string(c.name) + ": " + what, run);
            QApplication::processEvents();
            EXPECT_LE(longestShownText(), kShown);
        };
        Form1* f = nullptr;
        step("start-up", [&] { f = &w.start(); });
        ASSERT_EQ(f->ui.List1->count(), 2);
        EXPECT_EQ(f->ui.List1->title(0), c.title);
        // left() returns a shorter string unchanged, so the same check serves "Quillon Soft" and
        // the 8 MB value.
        EXPECT_EQ(f->ui.Label4->text(), c.publisher.left(kShown));
        EXPECT_EQ(f->text6(), cdRootHuge ? "\r\nSorry, no overview available." : "\r\nthe first game");
        if (cdRootHuge) {
            // The root in use is cut to 4097 characters. A command built on it has about a hundred
            // left for the rest under the limit of 4200.
            EXPECT_EQ(common::CdRoot.size(), 4097);
            EXPECT_TRUE(common::CdRoot.startsWith("D:\\xxx"));
            ASSERT_EQ(w.doubles.media.commands.size(), 1u);
            EXPECT_LT(w.doubles.media.commands[0].size(), 4200);
        }

        step("selecting the twin", [&] { f->ui.List1->setCurrentRow(1); });
        // In the first case both titles show the same 1024 characters and differ only at index
        // 2048, so the record itself is compared, not the screen.
        EXPECT_EQ(f->Data1->field(0).value_or(QString()), twinTitle);
        EXPECT_EQ(f->text6(), cdRootHuge ? "\r\nSorry, no overview available." : "\r\nthe twin");
        step("selecting the first game again", [&] { f->ui.List1->setCurrentRow(0); });
        EXPECT_EQ(f->Data1->field(0).value_or(QString()), c.title);
        EXPECT_EQ(f->ui.Text1->toPlainText(), c.title.left(kShown));

        step("walkthrough", [&] { f->ui.Command3D1->click(); });
        if (!cdRootHuge) {
            EXPECT_EQ(f->text6(), "\r\nGo north.");
        }
        step("cheats", [&] { f->ui.Command3D2->click(); });
        step("extras", [&] { f->ui.Command3D3->click(); });
        // longestShownText leaves Text6 out, so its text gets a bound of its own here.
        EXPECT_LT(f->text6().size(), 4500);
        QString destination;
        // The timer is set before the click because a modal dialog keeps click() from returning
        // until it closes. The dialog is measured inside the callback, since the step's own check
        // comes after reject(). If no dialog appears, destination stays empty and the comparison
        // below fails.
        step("copy files", [&] {
            QTimer::singleShot(0, [&] {
                if (Form6* copier = f->utilityCopier()) {
                    destination = copier->ui.Text1->text();
                    EXPECT_LE(longestShownText(), kShown);
                    copier->reject();
                }
            });
            f->ui.Command3D4->click();
        });
        // The second config line plus the utility's name in capitals, even when the line before it
        // is 16 MB long.
        EXPECT_EQ(destination, "C:\\VELMARO\\TOOL");
        step("category", [&] { f->ui.Action->trigger(); });
        EXPECT_EQ(f->ui.List1->count(), 2);
        step("DOS games", [&] { f->ui.dos->trigger(); });
        step("all games", [&] { f->ui.Allgame->trigger(); });
        EXPECT_EQ(f->ui.List1->title(0), c.title);
        if (cdRootHuge) {
            // The CD named once after start-up, its long folder shortened; then walkthrough,
            // cheats, description.
            ASSERT_EQ(w.doubles.boxes.shown.size(), 4u);
            EXPECT_TRUE(w.doubles.boxes.shown[0].prompt.startsWith("The CD in drive D: cannot be read.\r\n"));
            // Shorter than the 4097 characters kept in CdRoot, so the prompt cannot contain the
            // whole root.
            EXPECT_LT(w.doubles.boxes.shown[0].prompt.size(), 1000);
        } else {
            // With a short CD root, a huge title or publisher must not raise a message box in any
            // step.
            EXPECT_TRUE(w.doubles.boxes.shown.empty());
        }
    }
}

} // namespace
