// Find in All Games: the window over the real index of a small CD, as a directory tree and as
// an image of it, the index kept in a cache folder of its own, and a found document opened in
// the real main window.
#include "dialogs/find_all.h"
#include "support/cd_image.h"
#include "support/main_harness.h"
#include "ui/document_view.h"
#include "ui/find_window.h"
#include "ui/fx_label.h"
#include "ui/ss_command.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <map>
#include <set>
#include <sys/stat.h>

using common::AllGamesIndex;
using testing_support::Game;
using testing_support::MainWindow;

namespace {

// Each test of the fixture runs once per value. Tree leaves drive D: as the helper wrote it; Image
// makes SetUp turn that same tree into an image first, so both runs expect the same answers.
enum class Cd { Tree, Image };

// GoogleTest puts this after the test's name, so it has to be unique per parameter and made of
// letters, digits and underscores.
std::string cdName(const ::testing::TestParamInfo<Cd>& info)
{
    return info.param == Cd::Tree ? "MountedTree" : "Level1Image";
}

// Every file below a folder with its size and time of change.
std::map<QString, std::pair<qint64, qint64>> filesBelow(const QString& root)
{
    // Sorted by path, so two snapshots compare equal whatever order the folder is walked in. The
    // time is kept in milliseconds, which also shows a file rewritten at the same size.
    std::map<QString, std::pair<qint64, qint64>> out;
    // Hidden files are listed too, so a dot file left behind shows up as a difference. Folders are
    // walked but not recorded.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        out[f.filePath()] = {f.size(), f.lastModified().toMSecsSinceEpoch()};
    }
    return out;
}

// The file's identity on disk: a file renamed into place is another one.
ino_t inodeOf(const QString& path)
{
    struct stat st {};
    // A path that cannot be looked up gives 0, so a caller should know that the file exists before
    // it compares identities.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The names a screen reader is told of as they change, with the platform's accessibility on.
std::vector<std::pair<QObject*, QString>>* gNamesHeard = nullptr;
// Qt takes a plain function pointer here, which can hold no state, so the names go through a
// global pointer. The name is read at the moment of the event, because a later change would hide
// it.
void hearNames(QAccessibleEvent* e)
{
    if (gNamesHeard && e->type() == QAccessible::NameChanged)
        gNamesHeard->emplace_back(e->object(), e->accessibleInterface()->text(QAccessible::Name));
}
// Collects name changes for as long as it lives. The global pointer leads into this object's own
// vector, so one listener at a time, and it must stay where it was made.
struct NameListener {
    std::vector<std::pair<QObject*, QString>> heard;
    NameListener()
    {
        // Qt drops accessibility updates while accessibility is off, and then the handler would
        // hear nothing. A platform without the support returns null.
        if (QPlatformAccessibility* a = QGuiApplicationPrivate::platformIntegration()->accessibility())
            a->setActive(true);
        QAccessible::installUpdateHandler(hearNames);
        gNamesHeard = &heard;
    }
    ~NameListener()
    {
        gNamesHeard = nullptr;
        QAccessible::installUpdateHandler(nullptr);
    }
    // Compares addresses without following them, so an object that is gone by now does no harm.
    // The order of the events and any repeats are kept, which lets a test see that a text was told
    // once.
    QStringList of(QObject* o) const
    {
        QStringList out;
        for (const auto& [object, name] : heard)
            if (object == o)
                out << name;
        return out;
    }
};

// One result as the tests compare it: by title first, then by document. Expected lists have to be
// written in that order.
struct Row {
    std::string title;
    std::string document;
    friend bool operator<(const Row& a, const Row& b)
    {
        return std::tie(a.title, a.document) < std::tie(b.title, b.document);
    }
    friend bool operator==(const Row&, const Row&) = default;
};

// SetUp writes the CD and catalogue, then starts the main window; a test opens the search window
// with openWindow and asks through search. The cache variable is saved as the fixture is built,
// before SetUp changes it. f stays null when SetUp skips.
struct FindAllTest : ::testing::TestWithParam<Cd> {
    MainWindow w;
    QTemporaryDir cache;
    QTemporaryDir images;
    QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
    Form1* f = nullptr;

    void SetUp() override
    {
        // Without xorriso there is no way to make the image, so that half is skipped with the
        // reason and the tree half still runs.
        if (GetParam() == Cd::Image && !testing_support::xorrisoMissing().isEmpty())
            GTEST_SKIP() << testing_support::xorrisoMissing().toStdString();
        // Set before the main window starts, so the index goes to this test's own folder and no
        // earlier run's index can answer.
        qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
        w.disk.writeConfig();
        // The records name documents without folder or ending: walkthrough "STAR1" is
        // walkthru/STAR1.txt below, and utilities "VELMA" is utility/VELMA/velma.txt. The last
        // game has no title but names Starhopper's overview; no row is expected for it, so
        // "comet*" finds that overview once.
        w.disk.writeCatalogue({
            Game{.title = "Starhopper",
                 .category = "Arcade",
                 .overview = "star",
                 .walkthru = "STAR1",
                 .cheats = "star"},
            Game{.title = "Velma's Revenge",
                 .category = "Adventure",
                 .overview = "velma",
                 .cheats = "velma",
                 .utilities = "VELMA"},
            Game{.title = "Crypt of Ashes", .category = "Puzzle", .overview = "crypt", .walkthru = "crypt"},
            // Shares the cheats of Starhopper; its overview is not on the CD.
            Game{.title = "Harbour Lights", .category = "Puzzle", .overview = "harbour", .cheats = "star"},
            Game{.title = std::nullopt, .overview = "star"},
        });
        // Has "comets" and "crystal", while the walkthrough has "comet" without "crystal". The
        // queries "comet" and "comet crystal" depend on this split.
        w.disk.writeCdFile(
            "overview/star.txt",
            "Starhopper puts you at the helm of a small ship.\r\nDodge the comets and find the "
            "blue crystal.\r\n");
        // Holds the phrase twice, once within a line and once as "blue", line end, "key". The
        // three blanks before "Take" are there for the check of the row's line.
        w.disk.writeCdFile(
            "walkthru/STAR1.txt",
            "LEVEL 1\r\n\r\n   Take the blue key from the table.\r\nThe red door needs the blue\r\n"
            "key as well.\r\nMind the comet near the exit.\r\n");
        w.disk.writeCdFile("cheat/star.txt", "Type CHEATER at the title for every ship.\r\n");
        // The accented letter is one byte, 0xE9, not UTF-8; the cheats below have its capital,
        // 0xC9. A hex escape in C++ runs on through any hex digits after it, so the blank that
        // follows ends it.
        w.disk.writeCdFile("overview/velma.txt", "Velma returns to the Caf\xe9 Noir.\r\n");
        w.disk.writeCdFile("cheat/velma.txt",
                           "Cheats for Velma: CAF\xc9 opens the back room; cheating costs points.");
        w.disk.writeCdFile("utility/VELMA/velma.txt",
                           "A save editor for the blue key count.\r\nIts files go in the game's folder.\r\n");
        w.disk.writeCdFile("overview/crypt.txt", "Crypt of Ashes: a puzzle in the dark.\r\n");
        w.disk.writeCdFile("walkthru/crypt.txt", "The key is blue. Go north.\r\n");
        if (GetParam() == Cd::Image)
            useImage();
        // Comes last: the catalogue, the texts and the drive map have to be in place before the
        // window starts.
        f = &w.start();
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when f is still null. The window is closed
        // before the cache variable goes back to its old value.
        if (f && f->findAllWindow())
            f->findAllWindow()->close();
        qputenv("XDG_CACHE_HOME", savedCache);
    }

    // Drive D: becomes an image of the tree, made again at the same place when the tree changed.
    void useImage()
    {
        const QString iso = images.filePath(QStringLiteral("cd.iso"));
        // The first call finds nothing to remove, so the result is not looked at. Later calls
        // clear the old image out of the way.
        QFile::remove(iso);
        QString log;
        ASSERT_TRUE(testing_support::makeImage(w.disk.cd(), iso, testing_support::ImageKind::Level1, &log))
            << log.toStdString();
        // Works on a copy of the present map and puts it back, so D: is the one drive changed.
        files::DriveMap map = files::driveMap();
        ASSERT_TRUE(map.setImage(u'D', files::HostPath(iso)));
        files::setDriveMap(map);
    }

    // Opens the window with the keys a user would press, Ctrl+Shift+F. The checks are EXPECT
    // because ASSERT cannot be used in a function that returns a value; a null result is passed on
    // to the caller.
    FindAll* openWindow()
    {
        // A shortcut needs an active window. One that is active already keeps its place.
        if (!QApplication::activeWindow()) {
            f->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(f));
        }
        QTest::keyClick(f, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_NE(f->findAllWindow(), nullptr);
        return f->findAllWindow();
    }
    // Types the query, presses Enter and waits for the answer and the rows' lines.
    void search(FindAll* window, const QString& query)
    {
        window->textBox->setText(query);
        QTest::keyClick(window->textBox, Qt::Key_Return);
        // The first search may have to wait for the whole index to be built, hence the long limit.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->waiting(); }, 20000)) << query.toStdString();
        (void)QTest::qWaitFor(
            [&] {
                // The lines are filled in after the rows appear, so the last row having its line
                // is taken as the sign that they are done. Running out of time is no failure here;
                // a test that needs the lines checks them itself.
                return window->results->count() == 0 || !window->results->item(window->results->count() - 1)
                                                             ->data(FindAllWindow::LineRole)
                                                             .isNull();
            },
            5000);
    }
    static std::vector<Row> rows(const FindAll* window)
    {
        std::vector<Row> out;
        for (int i = 0; i < window->results->count(); ++i) {
            const QListWidgetItem* item = window->results->item(i);
            out.push_back({item->data(FindAllWindow::TitleRole).toString().toStdString(),
                           item->data(FindAllWindow::DocumentRole).toString().toStdString()});
        }
        // The window lists the best match first, an order most tests do not care about. Sorting
        // takes it out of the comparison but keeps duplicates, so a row listed twice still fails.
        std::sort(out.begin(), out.end());
        return out;
    }
    QString marked() const
    {
        // Positions count the characters of text6, where a line end is two: "blue key" is 8 long,
        // and "blue\r\nkey" is 9.
        return f->text6().mid(f->ui.Text6->selectionStart(), f->ui.Text6->selectionLength());
    }
    // Gives the row's place in the window's own order, not in the sorted list of rows. It holds
    // until the next search; -1 means no such row.
    int rowOf(const FindAll* window, const QString& title, const QString& document) const
    {
        for (int i = 0; i < window->results->count(); ++i) {
            const QListWidgetItem* item = window->results->item(i);
            if (item->data(FindAllWindow::TitleRole) == title &&
                item->data(FindAllWindow::DocumentRole) == document)
                return i;
        }
        return -1;
    }
};

TEST_P(FindAllTest, FindsWordsPhrasesPrefixesAndAccentsInTheSameDocument)
{
    // Taken after SetUp has written everything and before the window opens, so building the index
    // falls between the two snapshots. On a tree run the image folder is empty both times.
    const auto cdBefore = filesBelow(w.disk.cd());
    const auto imageBefore = filesBelow(images.path());
    const auto installBefore = filesBelow(w.disk.install());
    FindAll* window = openWindow();
    ASSERT_NE(window, nullptr);
    // A match is a document of a game, and a game counts once: "cafe" is in two documents of
    // Velma's Revenge, so 2 matches in 1 game. A query that cannot be read lists nothing and puts
    // its reason where the count would be.
    const struct {
        const char* query;
        std::vector<Row> rows;
        const char* count;
    } cases[] = {
        // "comets" is another word.
        {"comet", {{"Starhopper", "Walkthrough"}}, "1 match in 1 game"},
        {"comet*", {{"Starhopper", "Overview"}, {"Starhopper", "Walkthrough"}}, "2 matches in 1 game"},
        // The words of a phrase in order, also over a line end; Crypt has them the other way.
        {"\"blue key\"",
         {{"Starhopper", "Walkthrough"}, {"Velma's Revenge", "Utility"}},
         "2 matches in 2 games"},
        {"Blue KEY",
         {{"Crypt of Ashes", "Walkthrough"}, {"Starhopper", "Walkthrough"}, {"Velma's Revenge", "Utility"}},
         "3 matches in 3 games"},
        {"cafe", {{"Velma's Revenge", "Cheats"}, {"Velma's Revenge", "Overview"}}, "2 matches in 1 game"},
        {"CAFÉ noir", {{"Velma's Revenge", "Overview"}}, "1 match in 1 game"},
        // A file two games name is a match of each.
        {"cheat*",
         {{"Harbour Lights", "Cheats"}, {"Starhopper", "Cheats"}, {"Velma's Revenge", "Cheats"}},
         "3 matches in 3 games"},
        // Both words, but never in one document.
        {"comet crystal", {}, "No matches"},
        {"zanzibar", {}, "No matches"},
        {"\"blue key", {}, "A phrase needs its closing quote (\")."},
        {"*", {}, "A star goes at the end of a word, as in cheat*."},
    };
    // One window answers all the queries in turn, so each answer also has to clear the rows of the
    // one before.
    for (const auto& c : cases) {
        search(window, QString::fromUtf8(c.query));
        EXPECT_EQ(rows(window), c.rows) << c.query;
        EXPECT_EQ(window->countLine->text().toStdString(), c.count) << c.query;
    }

    // A row shows the first line that matches, its matches marked, blanks at its start left out.
    search(window, QStringLiteral("\"blue key\""));
    // A missing row gives -1, for which the list returns null; the next check then stops the test
    // before the pointer is used.
    const QListWidgetItem* star = window->results->item(rowOf(window, "Starhopper", "Walkthrough"));
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->data(FindAllWindow::LineRole).toString(), "Take the blue key from the table.");
    // A mark is a start and a length. In "Take the blue key" the b is at 9, after "Take " (5) and
    // "the " (4), and the phrase is 8 long. In the file, with its three blanks, it would be at 12.
    EXPECT_EQ(star->data(FindAllWindow::MarksRole).value<QList<QPoint>>(), QList<QPoint>{QPoint(9, 8)});

    // The index lives in the cache folder, and nothing was written to the CD or beside the
    // catalogue.
    ASSERT_FALSE(window->index()->indexFile().isEmpty());
    EXPECT_TRUE(window->index()->indexFile().startsWith(cache.path() + "/tarvolin/"));
    EXPECT_TRUE(QFileInfo(window->index()->indexFile()).isFile());
    EXPECT_EQ(filesBelow(w.disk.cd()), cdBefore);
    EXPECT_EQ(filesBelow(images.path()), imageBefore);
    EXPECT_EQ(filesBelow(w.disk.install()), installBefore);
    EXPECT_TRUE(w.doubles.boxes.shown.empty());
}

TEST_P(FindAllTest, AResultOutsideTheListShowsAllGamesThenTheDocumentWithItsMatchMarked)
{
    // Narrows the list to the two puzzle games, so that Starhopper, opened below, is not in it.
    f->ui.Puzzle->trigger();
    ASSERT_EQ(w.entries(), (QStringList{"Crypt of Ashes", "Harbour Lights"}));
    FindAll* window = openWindow();
    search(window, QStringLiteral("\"blue key\""));
    const int row = rowOf(window, "Starhopper", "Walkthrough");
    ASSERT_GE(row, 0);
    // Down from the query reaches the results, on their first row.
    window->textBox->setFocus();
    QTest::keyClick(window->textBox, Qt::Key_Down);
    EXPECT_EQ(window->focusWidget(), window->results);
    EXPECT_EQ(window->results->currentRow(), 0);
    // The row found above still holds, since nothing was searched in between.
    window->results->setCurrentRow(row);
    QTest::keyClick(window->results, Qt::Key_Return);

    // As a selection in the list of all games shows it.
    EXPECT_TRUE(f->ui.Allgame->isChecked());
    EXPECT_EQ(f->ui.Text2->toPlainText(), "List of Games");
    ASSERT_GE(f->ui.List1->currentRow(), 0);
    EXPECT_EQ(f->ui.List1->text(f->ui.List1->currentRow()), "Starhopper");
    EXPECT_TRUE(f->ui.List1->isSelected(f->ui.List1->currentRow()));
    EXPECT_EQ(f->ui.Text1->toPlainText(), "Starhopper");
    EXPECT_EQ(f->ui.Label6->text(), "Arcade");
    // Then the walkthrough as its button shows it.
    EXPECT_EQ(f->ui.FXLabel3->text(), "Walkthrough");
    EXPECT_EQ(f->ui.Command3D1->foreColor(), QColor(0, 0, 255));
    EXPECT_EQ(f->ui.Command3D1->font3D(), 3);
    // The shown text has a line end before the file's first line, so a place in the file is not
    // the same place in text6. The checks below look places up in text6 for that reason.
    EXPECT_TRUE(f->text6().startsWith("\r\nLEVEL 1\r\n"));
    // The first match marked, as the Find window marks one; F3 goes on, and round.
    const qsizetype first = f->text6().indexOf("blue key");
    // The second match is broken by a line end, so indexOf can find just the first. The marked
    // text tells the two apart in the same way.
    EXPECT_EQ(f->ui.Text6->selectionStart(), first);
    EXPECT_EQ(marked(), "blue key");
    // Pressed in the search window, yet it moves the mark in the main window's text.
    QTest::keyClick(window, Qt::Key_F3);
    EXPECT_EQ(marked(), "blue\r\nkey");
    // Escape closes the window; F3 in the main window goes on as well.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    // The mark is on the second and last match, so F3 goes round to the first; Shift+F3 from there
    // goes round the other way, back to the second.
    QTest::keyClick(f, Qt::Key_F3);
    EXPECT_EQ(f->ui.Text6->selectionStart(), first);
    QTest::keyClick(f, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(marked(), "blue\r\nkey");

    // The utility description: its first match, not the line above it that says "files" too.
    window = openWindow();
    EXPECT_TRUE(window->isVisible());
    // The words are asked for in the reverse of their order in the text, where "editor" is in the
    // first line and "files" in the second. The mark is expected on "editor", so the place in the
    // text decides, not the query.
    search(window, QStringLiteral("files editor"));
    const int utility = rowOf(window, "Velma's Revenge", "Utility");
    ASSERT_GE(utility, 0) << window->countLine->text().toStdString();
    // New rows are laid out later by the event loop. Without this the rectangle asked for below
    // might not be the row's final one.
    window->results->doItemsLayout();
    // What the desktop delivers: press, release, double click, release.
    const QPoint at = window->results->visualItemRect(window->results->item(utility)).center();
    // An item view takes its mouse events through the viewport, and visualItemRect gives its
    // rectangle in the viewport's coordinates.
    QTest::mouseClick(window->results->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(window->results->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(window->results->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(f->ui.Text1->toPlainText(), "Velma's Revenge");
    EXPECT_EQ(f->ui.FXLabel3->text(), "Utility");
    EXPECT_TRUE(f->ui.Command3D4->isVisible());
    EXPECT_EQ(f->ui.Text6->selectionStart(), f->text6().indexOf("editor"));

    // Once the Find window finds a word, F3 goes on with that word.
    f->showFind();
    f->findWindow()->textBox->setText(QStringLiteral("folder"));
    QTest::keyClick(f->findWindow()->textBox, Qt::Key_Return);
    EXPECT_EQ(marked(), "folder");
    // "folder" stays marked after F3. Had the old query still been in force, the mark would have
    // moved to "editor" or "files".
    QTest::keyClick(f->findWindow(), Qt::Key_F3);
    EXPECT_EQ(marked(), "folder");
    f->findWindow()->close();
    EXPECT_TRUE(w.doubles.boxes.shown.empty());
}

TEST_P(FindAllTest, AChangedTextMeansANewIndex)
{
    FindAll* window = openWindow();
    search(window, QStringLiteral("comet"));
    ASSERT_EQ(rows(window), (std::vector<Row>{{"Starhopper", "Walkthrough"}}));
    const QString file = window->index()->indexFile();
    ASSERT_FALSE(file.isEmpty());
    // A rebuilt index is expected to be renamed into place and so to have another inode. The same
    // path with the same inode means that the file was kept.
    const ino_t built = inodeOf(file);
    // The next run finds the index kept and answers from it, with the texts as they were.
    delete window;
    window = openWindow();
    search(window, QStringLiteral("comet"));
    EXPECT_EQ(rows(window), (std::vector<Row>{{"Starhopper", "Walkthrough"}}));
    // The kept index answers before it has been checked against the CD. Only after the check, and
    // after the events it may have queued, does the state show whether the index was accepted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->index()->isChecking(); }, 20000));
    QApplication::processEvents();
    EXPECT_EQ(window->index()->state(), AllGamesIndex::State::Ready);
    EXPECT_EQ(window->index()->indexFile(), file);
    EXPECT_EQ(inodeOf(file), built) << "the kept index was built again";
    delete window;

    // A walkthrough rewritten on the CD: the kept index may answer first, the new one
    // answers again once it is built, and takes its place.
    QTest::qWait(20);
    w.disk.writeCdFile("walkthru/crypt.txt", "The key is blue. A comet falls.\r\n");
    // The image holds a copy of the old text, so it has to be made again for the change to be
    // seen.
    if (GetParam() == Cd::Image)
        useImage();
    window = openWindow();
    search(window, QStringLiteral("comet"));
    // Waits for the rows themselves: the first answer may come from the old index with one row,
    // and that already ends the wait in search. The second arrives without another query.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows(window).size() == 2; }, 20000))
        << window->countLine->text().toStdString();
    EXPECT_EQ(rows(window),
              (std::vector<Row>{{"Crypt of Ashes", "Walkthrough"}, {"Starhopper", "Walkthrough"}}));
    EXPECT_EQ(window->countLine->text(), "2 matches in 2 games");
    EXPECT_EQ(window->index()->indexFile(), file);
    // Same path as before but another file, so the new index took the place of the old one.
    EXPECT_NE(inodeOf(file), built);
}

TEST_P(FindAllTest, ADamagedOrForeignIndexFileIsBuiltAgain)
{
    FindAll* window = openWindow();
    search(window, QStringLiteral("cheat*"));
    const QString file = window->index()->indexFile();
    ASSERT_FALSE(file.isEmpty());
    delete window;
    QFile bytes(file);
    ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
    // A whole index, kept in memory as the stuff for the damaged ones.
    const QByteArray good = bytes.readAll();
    bytes.close();
    // The overwritten case keeps the first 4,096 bytes, so the file still begins like a database
    // and the damage lies further in. The empty content of the last case is a mark for the loop to
    // make a real database with other tables.
    const struct {
        const char* what;
        QByteArray content;
    } cases[] = {
        {"not a database", QByteArray(good.size(), 'x')},
        {"cut short", good.left(good.size() / 2)},
        {"pages overwritten", good.left(4096) + QByteArray(good.size() - 4096, '\x5a')},
        {"another database", QByteArray()},
    };
    // Parts a build cut short left: an old one is cleared, a new one may be another build's.
    const QString dead = file + ".part-0123456789abcdef-0";
    const QString live = file + ".part-fedcba9876543210-0";
    ASSERT_TRUE(testing_support::writeFile(dead, "cut short"));
    ASSERT_TRUE(testing_support::writeFile(live, "under way"));
    {
        // The time of a file can be set only while it is open. Two days back makes this part an
        // old one, while the other keeps the present time; their names are of the same form.
        QFile old(dead);
        ASSERT_TRUE(old.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            old.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    }
    for (const auto& c : cases) {
        // Without this the SQL below would run on the index left by the case before, instead of
        // making a new database.
        QFile::remove(file);
        if (c.content.isEmpty()) {
            ASSERT_TRUE(testing_support::execSql(
                file, "CREATE TABLE meta(key, value); INSERT INTO meta VALUES('format', 'x')"));
        } else {
            ASSERT_TRUE(testing_support::writeFile(file, c.content));
        }
        window = openWindow();
        search(window, QStringLiteral("cheat*"));
        EXPECT_EQ(window->countLine->text(), "3 matches in 3 games") << c.what;
        EXPECT_EQ(window->index()->indexFile(), file) << c.what;
        // Closes this case's index before the file is opened directly, and makes the next case
        // start from what is on disk.
        delete window;
        // What is kept now is a whole index.
        auto found = catalogue::TextIndex::Found::Missing;
        (void)catalogue::TextIndex::open(file, QByteArray(), &found);
        // The value began as Missing, so Foreign has to come from open: it read the file as an
        // index and found that the identity differs.
        EXPECT_EQ(found, catalogue::TextIndex::Found::Foreign) << c.what << ": an index, of another identity";
    }
    EXPECT_FALSE(QFile::exists(dead));
    EXPECT_TRUE(QFile::exists(live));
}

TEST_P(FindAllTest, AnUnwritableCacheMeansAnIndexInMemory)
{
    // The folder the index would go in cannot be made: a file holds its name.
    ASSERT_TRUE(testing_support::writeFile(cache.filePath("tarvolin"), "not a folder"));
    FindAll* window = openWindow();
    search(window, QStringLiteral("comet"));
    EXPECT_EQ(rows(window), (std::vector<Row>{{"Starhopper", "Walkthrough"}}));
    EXPECT_TRUE(window->index()->indexFile().isEmpty());
    // The file that blocks the folder is all there is, so no part of an index was left beside it
    // either.
    EXPECT_EQ(filesBelow(cache.path()).size(), 1u);
    EXPECT_TRUE(w.doubles.boxes.shown.empty());
}

TEST_P(FindAllTest, ACatalogueThatCannotBeReadIsSaidAndEveryQueryAnswersSo)
{
    // Gone since the start: the list still shows it, but the index has nothing to read.
    ASSERT_TRUE(QFile::remove(w.disk.install("TARVOLIN.MDB")));
    FindAll* window = openWindow();
    const QString why = "The catalogue cannot be read, so there are no texts to search.";
    // The message comes without a query, from the attempt to build the index, so the test waits
    // for the line itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->countLine->text() == why; }, 20000))
        << window->countLine->text().toStdString();
    // The middle query lacks its closing quote. That complaint must not be what stays in the line,
    // since no query can be answered here.
    for (const char* query : {"comet", "\"blue", "comet"}) {
        window->textBox->setText(QString::fromUtf8(query));
        QTest::keyClick(window->textBox, Qt::Key_Return);
        QApplication::processEvents();
    }
    EXPECT_EQ(window->countLine->text(), why);
    EXPECT_EQ(window->results->count(), 0);
    EXPECT_TRUE(w.doubles.boxes.shown.empty());
}

TEST_P(FindAllTest, Text6sContextMenuOpensTheWindowAfterFind)
{
    QStringList entries;
    // Separators become "-", so the check below also fails if one stands between the two entries.
    // value gives an empty string past the end, which fails the comparison without stopping the
    // program.
    for (const QAction* a : f->ui.Text6->actions())
        entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
    const qsizetype find = entries.indexOf("&Find...");
    ASSERT_GE(find, 0) << entries.join(" | ").toStdString();
    EXPECT_EQ(entries.value(find + 1), "Find in All &Games...");
    EXPECT_EQ(f->findAllAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    f->findAllAction()->trigger();
    ASSERT_NE(f->findAllWindow(), nullptr);
    EXPECT_TRUE(f->findAllWindow()->isVisible());
    EXPECT_EQ(f->findAllWindow()->focusWidget(), f->findAllWindow()->textBox);
}

TEST_P(FindAllTest, EveryControlIsNamedAndTheCountLineIsAnnouncedWhenItChanges)
{
    // Made before the window, because the first texts of the count line are set while the index is
    // being built.
    NameListener listener;
    FindAll* window = openWindow();
    EXPECT_EQ(window->windowTitle(), "Find in All Games");
    EXPECT_FALSE(window->isModal());
    EXPECT_TRUE(window->findButton->isDefault());
    // The build has to be over before the first search, or its progress and the answers could be
    // told in another order.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->countLine->text() == "9 texts indexed"; }, 20000))
        << window->countLine->text().toStdString();
    search(window, QStringLiteral("\"blue key\""));
    search(window, QStringLiteral("\"blue key\"")); // the same count again says nothing new
    search(window, QStringLiteral("zanzibar"));
    // Progress past the first step is told as the build takes its time.
    QStringList heard = listener.of(window->countLine);
    // How many of these steps are told depends on timing, so they are taken out. The pattern wants
    // a first digit from 1 to 9, which leaves "Indexing 0 of 9 texts" in the list.
    heard.removeIf([](const QString& t) {
        return QRegularExpression("^Indexing [1-9][0-9]* of 9 texts$").match(t).hasMatch();
    });
    EXPECT_EQ(heard, (QStringList{"Reading the catalogue", "Indexing 0 of 9 texts", "9 texts indexed",
                                  "2 matches in 2 games", "No matches"}));

    // The last search found nothing; this one brings back the two rows and the count that the
    // checks below read.
    search(window, QStringLiteral("\"blue key\""));
    const auto face = [](QObject* o) {
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(o);
        EXPECT_NE(i, nullptr);
        return i;
    };
    QAccessibleInterface* box = face(window->textBox);
    EXPECT_EQ(box->role(), QAccessible::EditableText);
    EXPECT_EQ(box->text(QAccessible::Name), "Find what");
    ASSERT_NE(box->textInterface(), nullptr);
    EXPECT_EQ(box->textInterface()->text(0, box->textInterface()->characterCount()), "\"blue key\"");
    EXPECT_EQ(face(window->label)->text(QAccessible::Name), "Find what:");
    EXPECT_EQ(face(window->findButton)->text(QAccessible::Name), "Find");
    EXPECT_TRUE(face(window->findButton)->state().defaultButton);
    EXPECT_EQ(face(window->countLine)->text(QAccessible::Name), "2 matches in 2 games");
    EXPECT_EQ(face(window->countLine)->text(QAccessible::Description), "Matches found");
    // An accessible name of its own would be read in place of the label's text, and a screen
    // reader would no longer be told the new counts. The fixed words are in the description
    // instead.
    EXPECT_TRUE(window->countLine->accessibleName().isEmpty()) << "a label is named by what it shows";
    QAccessibleInterface* list = face(window->results);
    EXPECT_EQ(list->text(QAccessible::Name), "Matching documents");
    QStringList rowNames;
    for (int i = 0; i < list->childCount(); ++i)
        rowNames << list->child(i)->text(QAccessible::Name);
    // The rows come best first; sorting makes the comparison independent of the ranking.
    rowNames.sort();
    EXPECT_EQ(rowNames, (QStringList{"Starhopper, Walkthrough: Take the blue key from the table.",
                                     "Velma's Revenge, Utility: A save editor for the blue key count."}));
}

INSTANTIATE_TEST_SUITE_P(Cd, FindAllTest, ::testing::Values(Cd::Tree, Cd::Image), cdName);

// Stands outside the fixture because it needs a catalogue of its own: 1,200 games, each with one
// overview that matches, which is 200 more than the window lists.
TEST(FindAllRows, AThousandAtMostBestFirstWithTheCountOfAll)
{
    MainWindow w;
    QTemporaryDir cache;
    const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    w.disk.writeConfig();
    std::vector<Game> games;
    for (int i = 0; i < 1200; ++i) {
        // The number is padded to four digits in the file name but not in the title: 777 gives
        // g0777 and "Lantern Game 777".
        const QString name = QStringLiteral("g%1").arg(i, 4, 10, QLatin1Char('0'));
        games.push_back(Game{.title = QStringLiteral("Lantern Game %1").arg(i), .overview = name});
        // One short overview says it over and over; the rest say it once among other words.
        w.disk.writeCdFile("overview/" + name + ".txt",
                           i == 777 ? QByteArray("Lantern, lantern, lantern: the lantern game.")
                                    : "A long way down the hall you find a lantern, then a door, then a "
                                      "stair, then a window, then a chest of drawers, then nothing.");
    }
    w.disk.writeCatalogue(games);
    Form1& f = w.start();
    f.showFindAll();
    FindAll* window = f.findAllWindow();
    window->textBox->setText(QStringLiteral("lantern"));
    QTest::keyClick(window->textBox, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->waiting(); }, 30000));
    // The line counts all matches, beyond the rows that are listed, with a comma between
    // thousands.
    EXPECT_EQ(window->countLine->text(), "1,200 matches in 1,200 games; the best 1,000 are listed");
    EXPECT_EQ(window->results->count(), 1000);
    ASSERT_GT(window->results->count(), 0);
    // Its overview has the word four times among six words, the others once in a much longer text.
    // In the order of the catalogue it would be row 777, so the first row shows that the ranking
    // was used.
    EXPECT_EQ(window->results->item(0)->data(FindAllWindow::TitleRole), "Lantern Game 777");
    window->close();
    qputenv("XDG_CACHE_HOME", savedCache);
}

} // namespace
