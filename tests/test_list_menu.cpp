/*
 * Drives the main window's list menu on a small catalogue and checks which games an item lists,
 * the query it gives Data1, and how far it resets the rest of the window. The three kinds of item
 * differ in what they touch: a category changes caption colours and selects nothing, an operating
 * system also resets the button style, moves the screen pointer and selects the first game, and
 * the all-games item rebuilds the list unless it is already marked. The fixture starts the window
 * and then gives one button a colour and a style, so that a reset, or its absence, can be seen.
 */
#include "catalogue/data_control.h"
#include "support/main_harness.h"
#include "ui/ss_command.h"

#include <QAction>
#include <QListWidget>
#include <QTextEdit>
#include <gtest/gtest.h>

using testing_support::Game;
using testing_support::MainWindow;

namespace {

const QColor kBlue(0, 0, 255);
const QColor kBlack(0, 0, 0);

// The records cover the awkward cases: a null title, which is not listed, two games with the same
// title, and an apostrophe in a title. Games that leave winordos at its default come up under DOS.
std::vector<Game> catalogue()
{
    return {
        Game{.title = "Harbour Lights", .category = "Adventure", .winordos = "Win", .overview = "harbour"},
        Game{.title = "Zeppelin Run", .category = "Arcade", .overview = "zeppelin"},
        Game{.title = "Goblin's Gold", .category = "Role Playing", .overview = "goblin"},
        Game{.title = "Pinball Ward", .category = "Arcade", .winordos = "Win", .overview = "pinball"},
        Game{.title = std::nullopt, .category = "Arcade"},
        Game{.title = "Zeppelin Run", .category = "Arcade", .overview = "zeppelin2"},
        Game{.title = "Drift Mile", .category = "Racing", .overview = "drift"},
    };
}

struct ListMenu : ::testing::Test {
    MainWindow w;
    Form1* f = nullptr;
    void SetUp() override
    {
        w.disk.writeConfig();
        w.disk.writeCatalogue(catalogue());
        f = &w.start();
        // Mark a document button so the resets show.
        f->ui.Command3D1->setForeColor(kBlue);
        f->ui.Command3D1->setFont3D(SSCommand::InsetLight);
        w.doubles.pointers.log.clear();
    }
};

TEST_F(ListMenu, CategoryListsItsGamesAndSelectsNothing)
{
    f->ui.Arcade->trigger();
    EXPECT_EQ(w.entries(), (QStringList{"Zeppelin Run", "Pinball Ward", "Zeppelin Run"}));
    EXPECT_EQ(f->ui.List1->currentRow(), -1);
    EXPECT_EQ(f->ui.Text2->toPlainText(), "Arcade Games");
    EXPECT_FALSE(f->ui.Allgame->isChecked());
    EXPECT_EQ(f->Data1->recordSource(), "select* from tarvolin where category='Arcade'");
    // The null title is in the result but not in the list; labels show the first record.
    EXPECT_EQ(f->Data1->rowCount(), 4);
    EXPECT_EQ(f->ui.Label5->text(), "Zeppelin Run");
    // Caption colour only; the style stays; no pointer change; the text box keeps its game.
    EXPECT_EQ(f->ui.Command3D1->foreColor(), kBlack);
    // 3 is what SetUp's InsetLight reads back as; the operating-system items set it to 0.
    EXPECT_EQ(f->ui.Command3D1->font3D(), 3);
    EXPECT_TRUE(w.doubles.pointers.log.isEmpty());
    EXPECT_EQ(f->ui.Text1->toPlainText(), "Harbour Lights");
}

TEST_F(ListMenu, EveryCategoryItemQueriesItsWord)
{
    const std::pair<QAction*, QString> items[] = {
        {f->ui.Action, "Action"},         {f->ui.Adventure, "Adventure"},
        {f->ui.Arcade, "Arcade"},         {f->ui.Mind, "Mind"},
        {f->ui.Puzzle, "Puzzle"},         {f->ui.Role_playing, "Role Playing"},
        {f->ui.Simulation, "Simulation"}, {f->ui.Sports, "Sports"},
        {f->ui.Strategy, "Strategy"},
    };
    for (const auto& [item, word] : items) {
        // Goes back to the full list first, which marks Allgame again. Without it the item would
        // be unmarked already from the second round on, and the last check below would prove
        // nothing.
        f->ui.Allgame->trigger();
        item->trigger();
        EXPECT_EQ(f->ui.Text2->toPlainText(), word + " Games");
        EXPECT_EQ(f->Data1->recordSource(), "select* from tarvolin where category='" + word + "'");
        EXPECT_FALSE(f->ui.Allgame->isChecked());
    }
    EXPECT_EQ(w.entries(), QStringList{}); // no strategy game
    EXPECT_EQ(f->ui.List1->currentRow(), -1);
    f->ui.Role_playing->trigger();
    EXPECT_EQ(w.entries(), QStringList{"Goblin's Gold"});
}

TEST_F(ListMenu, OperatingSystemItemsResetButtonsAndSelectTheFirstGame)
{
    w.doubles.pointers.screenPointer = platform::Pointer::Hourglass; // someone else's hourglass
    f->ui.Windows->trigger();
    EXPECT_EQ(w.entries(), (QStringList{"Harbour Lights", "Pinball Ward"}));
    EXPECT_EQ(f->ui.Text2->toPlainText(), "Windows Games");
    EXPECT_EQ(f->Data1->recordSource(), "select* from tarvolin where winordos='Win'");
    EXPECT_EQ(f->ui.List1->currentRow(), 0);
    EXPECT_EQ(f->ui.Text1->toPlainText(), "Harbour Lights");
    EXPECT_EQ(w.doubles.pointers.log, (QStringList{"screen:hourglass", "screen:default"}));
    // The item ends on the default pointer and does not put back the hourglass it found.
    EXPECT_EQ(w.doubles.pointers.screenPointer, platform::Pointer::Default);
    EXPECT_EQ(f->ui.Command3D1->foreColor(), kBlack);
    EXPECT_EQ(f->ui.Command3D1->font3D(), 0);
    EXPECT_FALSE(f->ui.Allgame->isChecked());

    f->ui.dos->trigger();
    EXPECT_EQ(f->ui.Text2->toPlainText(), "DOS Games");
    EXPECT_EQ(w.entries(), (QStringList{"Zeppelin Run", "Goblin's Gold", "Zeppelin Run", "Drift Mile"}));
}

TEST_F(ListMenu, AllGamesIsIgnoredWhileMarkedAndRebuildsOtherwise)
{
    const QStringList all = w.entries();
    f->ui.Allgame->trigger();
    EXPECT_TRUE(f->ui.Allgame->isChecked());
    EXPECT_TRUE(w.doubles.pointers.log.isEmpty());
    EXPECT_EQ(w.entries(), all);

    f->ui.Arcade->trigger();
    // A stale caption, so that the rebuild can be seen to set it back to Overview.
    f->ui.FXLabel3->setText("Walkthrough");
    w.doubles.pointers.log.clear();
    f->ui.Allgame->trigger();
    EXPECT_TRUE(f->ui.Allgame->isChecked());
    EXPECT_EQ(w.entries(), all);
    // Six of the seven records: the one with the null title is not listed.
    EXPECT_EQ(all.size(), 6);
    EXPECT_EQ(f->ui.List1->currentRow(), 0);
    EXPECT_EQ(f->ui.Text2->toPlainText(), "List of Games");
    EXPECT_EQ(f->ui.FXLabel3->text(), "Overview");
    EXPECT_EQ(f->Data1->recordSource(), "tarvolin");
    // Only the main window's pointer, restored to what it was; buttons untouched.
    EXPECT_EQ(w.doubles.pointers.log, (QStringList{"window:Form1:hourglass", "window:Form1:default"}));
    EXPECT_EQ(f->ui.Command3D1->font3D(), 3);
}

TEST_F(ListMenu, EmptyOperatingSystemListSelectsNothing)
{
    w.disk.writeCatalogue({Game{.title = "Only Win", .winordos = "Win"}});
    // SetUp's window already runs on the old catalogue, so it is destroyed and a new one started.
    // f must be set again because it pointed at the old form.
    w.form.reset();
    f = &w.start();
    f->ui.dos->trigger();
    EXPECT_EQ(f->ui.List1->count(), 0);
    EXPECT_EQ(f->ui.List1->currentRow(), -1);
    EXPECT_EQ(f->ui.Text2->toPlainText(), "DOS Games");
}

} // namespace
