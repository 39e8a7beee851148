// The start-up list read before the window exists: the same start-up, from the file that was
// there when the program began.
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_early.h"
#include "support/main_harness.h"

#include <QDir>
#include <QListWidget>
#include <QTextEdit>
#include <gtest/gtest.h>

using testing_support::Game;
using testing_support::MainWindow;

namespace {

std::vector<Game> games(const QString& prefix)
{
    return {Game{.title = prefix + " One", .overview = "one"}, Game{.title = prefix + " Two"}};
}

struct EarlyReadCase {
    const char* name;
    QByteArray configBefore; // velmaro.ini when the program begins
    QByteArray configAfter; // and once Form_Load reads it ("" = unchanged)
    QString shownPrefix; // whose titles the list shows: the first file's or the second's
    int boxes;
};

TEST(EarlyRead, TheStartUpListComesFromTheFileOpenedFirstWhenTheCatalogueOpensThatFile)
{
    const EarlyReadCase cases[] = {
        // Opened early; the file put under the name afterwards is never read.
        {"clean configuration", "D:\\\r\nC:\\VELMARO\\\r\n", "", "First", 0},
        // ReadConfig has a failure to report: nothing is opened before the user has read it.
        {"one value only", "C:\\VELMARO\\\r\n", "", "Second", 1},
        // The catalogue is named as another file than the one read early: that one is opened.
        {"configuration changed", "D:\\\r\nC:\\VELMARO\\\r\n", "D:\\\r\nC:\\VELMARO\\OTHER\\\r\n", "Second",
         0},
    };
    for (const EarlyReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow w;
        w.disk.writeConfig(c.configBefore);
        w.disk.writeCatalogue(games("First"));
        w.disk.writeCdFile("overview/one.txt", "Text one\r\n");
        Form1::readCatalogueEarly();
        // A new file under each name the program may open.
        w.disk.writeCatalogue(games("Second"));
        ASSERT_TRUE(QDir().mkpath(w.disk.install("OTHER")));
        ASSERT_TRUE(testing_support::writeCatalogue(w.disk.install("OTHER/TARVOLIN.MDB"), games("Second")));
        if (!c.configAfter.isEmpty())
            w.disk.writeConfig(c.configAfter);
        Form1& f = w.start();
        EXPECT_EQ(int(w.doubles.boxes.shown.size()), c.boxes);
        EXPECT_EQ(w.entries(), (QStringList{c.shownPrefix + " One", c.shownPrefix + " Two"}));
        EXPECT_EQ(f.ui.List1->currentRow(), 0);
        EXPECT_EQ(f.ui.Text1->toPlainText(), c.shownPrefix + " One");
        // The early read is over: nothing is left for a later window to take.
        EXPECT_EQ(catalogue::takeEarlyRead(files::HostPath(w.disk.install("TARVOLIN.MDB"))), nullptr);
    }
}

} // namespace
