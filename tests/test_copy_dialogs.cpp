// The hex-editor kit installer and the utility file copier, driven as a user drives them.
#include "common/app_values.h"
#include "common/contracts.h"
#include "dialogs/copy_dialog.h"
#include "dialogs/form5.h"
#include "dialogs/form6.h"
#include "files/dos_path.h"
#include "platform/ending_signals.h"
#include "platform/pointer.h"
#include "support/cd_image.h"
#include "support/fixtures.h"
#include "support/main_harness.h"
#include "support/modal_dialog.h"
#include "ui/ss_command.h"

#include "support/time_limit.h"
#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <unistd.h>

// Declared in the global namespace, beside QString, so that googletest finds it by
// argument-dependent lookup and prints readable text when a comparison fails.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using testing_support::Game;
using testing_support::Installation;
using testing_support::MainWindow;
using testing_support::writeFile;
namespace fs = files;

using testing_support::whileOpen;

QStringList rows(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Hidden and system entries are included, so that stray files show up in a comparison. The order
// is case-sensitive, which puts C.TXT before a.exe, while the dialogs' own lists ignore case. A
// directory that does not exist gives an empty list, the same as an empty one.
QStringList entries(const QString& hostDir)
{
    return QDir(hostDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                   QDir::Name);
}

// The events go to the viewport, since that is the widget that receives the mouse in an item view,
// at the centre of the row's rectangle. A plain click comes first, as with a real mouse, so the
// row is already current when the double click arrives.
void doubleClick(QListWidget* list, int row)
{
    QListWidgetItem* item = list->item(row);
    ASSERT_TRUE(item);
    const QPoint at = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// ---- Form5 on its own ----------------------------------------------------------------------

struct Kit : ::testing::Test {
    testing_doubles::Doubles doubles;
    Installation disk;
    // There is no main window and no configuration file in these tests, so the constructor sets
    // the two application values itself. The hidden directory and notadir.txt exist to show that
    // the directory list leaves both out.
    Kit()
    {
        common::resetApplicationValues();
        common::CdRoot = "D:\\";
        common::InstallDir = "C:\\VELMARO\\";
        QDir().mkpath(disk.install("SAVES"));
        QDir().mkpath(disk.install("alpha"));
        QDir().mkpath(disk.install(".hidden"));
        writeFile(disk.install("notadir.txt"), "x");
        for (const QString& name : common::kHexeditFiles)
            disk.writeCdFile("hexedit/" + name, name.toUtf8());
    }
    // The application values outlive the fixture, so they are cleared for whatever test runs next.
    ~Kit() override { common::resetApplicationValues(); }
    // The install directory lies directly under the root of C:, so one step up from it gives host
    // paths for the whole drive: c("hexedit") is C:\hexedit.
    QString c(const QString& relative) const { return disk.install("../" + relative); }
    QStringList prompts() const
    {
        QStringList out;
        for (const auto& b : doubles.boxes.shown)
            out << b.prompt;
        return out;
    }
    // Works on a copy of the current map and puts it back whole, so the drives already mapped stay
    // as they were.
    void mapAlso(QChar letter, const QString& root)
    {
        fs::DriveMap map = fs::driveMap();
        map.set(letter, fs::HostPath(root));
        fs::setDriveMap(map);
    }
};

TEST_F(Kit, LoadShowsInstallDirInTheListsAndTheDefaultDestination)
{
    Form5 form;
    EXPECT_EQ(form.ui.Drive1->count(), 2);
    EXPECT_EQ(form.drive(), u'C');
    EXPECT_TRUE(form.ui.Drive1->currentText().startsWith("c:"));
    EXPECT_EQ(form.dirPath(), "C:\\VELMARO");
    // The drive root, the path's directories, then its subdirectories; no hidden ones, no files.
    EXPECT_EQ(rows(form.ui.Dir1), (QStringList{"C:\\", "VELMARO", "alpha", "SAVES"}));
    // Row 0 is the drive's root, so row 1 is the directory being shown, and it is the one
    // highlighted.
    EXPECT_EQ(form.ui.Dir1->currentRow(), 1);
    EXPECT_TRUE(form.ui.Dir1->currentItem()->isSelected());
    EXPECT_EQ(form.ui.Text2->text(), "C:\\VELMARO\\hexedit");
    EXPECT_EQ(form.defaultDestination(), "C:\\VELMARO\\hexedit");
    EXPECT_TRUE(doubles.boxes.shown.empty());
}

TEST_F(Kit, TheListsFindTheDirectoryInAnyCase)
{
    common::InstallDir = "c:\\velmaro\\saves\\";
    Form5 form;
    // The value was given in lower case, but the path shown takes the names as the disk has them.
    EXPECT_EQ(form.dirPath(), "C:\\VELMARO\\SAVES");
    EXPECT_EQ(rows(form.ui.Dir1), (QStringList{"C:\\", "VELMARO", "SAVES"}));
    EXPECT_EQ(form.ui.Text2->text(), "C:\\VELMARO\\SAVES\\hexedit");
}

TEST_F(Kit, AHostPathInstallDirIsShownInTheFormOfItsDrive)
{
    // This is a path of the host system without a drive letter. The form has to find the drive
    // whose folder contains it, here C:, and express the rest below that drive.
    common::InstallDir = disk.install("alpha") + "/";
    Form5 form;
    EXPECT_EQ(form.drive(), u'C');
    EXPECT_EQ(form.dirPath(), "C:\\VELMARO\\alpha");
    EXPECT_EQ(form.ui.Text2->text(), "C:\\VELMARO\\alpha\\hexedit");
}

TEST_F(Kit, OpeningADirectoryPutsItsPathInTheBoxWithoutHexedit)
{
    Form5 form;
    // Row 3 is SAVES: the rows are C:\, VELMARO, alpha and SAVES, counted from 0.
    doubleClick(form.ui.Dir1, 3);
    EXPECT_EQ(form.dirPath(), "C:\\VELMARO\\SAVES");
    EXPECT_EQ(form.ui.Text2->text(), "C:\\VELMARO\\SAVES");
    // Only the way down to the open directory and its own subdirectories are listed, so alpha,
    // which lies beside SAVES, is gone.
    EXPECT_EQ(rows(form.ui.Dir1), (QStringList{"C:\\", "VELMARO", "SAVES"}));
    doubleClick(form.ui.Dir1, 0);
    EXPECT_EQ(form.dirPath(), "C:\\");
    EXPECT_EQ(form.ui.Text2->text(), "C:\\");
    EXPECT_EQ(rows(form.ui.Dir1), (QStringList{"C:\\", "VELMARO"}));

    // Enter opens the entry too, and presses no OK button on the way.
    form.ui.Dir1->setCurrentRow(1);
    QTest::keyClick(form.ui.Dir1, Qt::Key_Return);
    EXPECT_EQ(form.dirPath(), "C:\\VELMARO");
    EXPECT_TRUE(doubles.boxes.shown.empty());
    // A single click only highlights.
    form.ui.Dir1->setCurrentRow(2);
    EXPECT_EQ(form.dirPath(), "C:\\VELMARO");
    // Typing replaces nothing in the lists; a later directory change replaces what was typed.
    form.ui.Text2->setText("C:\\TYPED");
    doubleClick(form.ui.Dir1, 2);
    EXPECT_EQ(form.ui.Text2->text(), "C:\\VELMARO\\alpha");
}

TEST_F(Kit, ChoosingADriveShowsItsCurrentDirectoryAndAnUnreadableOneIsUndone)
{
    // The letter is mapped to a folder that does not exist, so E: appears among the drives but
    // cannot be read.
    mapAlso(u'E', disk.cd("../no-such-drive"));
    Form5 form;
    ASSERT_EQ(form.ui.Drive1->count(), 3);
    doubleClick(form.ui.Dir1, 2); // C:\VELMARO\alpha
    form.setDrive(u'D');
    EXPECT_EQ(form.dirPath(), "D:\\");
    EXPECT_EQ(form.ui.Text2->text(), "D:\\");
    form.setDrive(u'C');
    // Going back to C: does not return to alpha, which was open before the change. The form starts
    // again from the drive's current directory, VELMARO.
    EXPECT_EQ(form.dirPath(), "C:\\VELMARO"); // the drive's current directory
    doubleClick(form.ui.Dir1, 2);
    ASSERT_EQ(form.dirPath(), "C:\\VELMARO\\alpha");
    // E: cannot be read: back to C:, which runs the change once more for C:.
    form.ui.Drive1->setCurrentIndex(form.ui.Drive1->findData(QVariant(QChar(u'E'))));
    EXPECT_EQ(form.drive(), u'C');
    EXPECT_EQ(form.dirPath(), "C:\\VELMARO");
    EXPECT_EQ(form.ui.Text2->text(), "C:\\VELMARO");
    EXPECT_TRUE(doubles.boxes.shown.empty());
}

TEST_F(Kit, AnInstallDirThatCannotBeShownOpensOnTheCurrentDriveAndDirectory)
{
    // An empty value, a letter that is not mapped, a directory that does not exist and a network
    // path: all four end in the same fallback, without a message. The default destination still
    // gets hexedit added, unlike a directory that is opened by hand.
    for (const char* installDir : {"", "Q:\\GAMES\\", "C:\\NOWHERE\\", "\\\\server\\share\\"}) {
        common::InstallDir = installDir;
        Form5 form;
        EXPECT_EQ(form.drive(), u'C') << installDir;
        EXPECT_EQ(form.dirPath(), "C:\\VELMARO") << installDir;
        EXPECT_EQ(form.ui.Text2->text(), "C:\\VELMARO\\hexedit") << installDir;
    }
    EXPECT_TRUE(doubles.boxes.shown.empty());
}

TEST_F(Kit, ADriveRootInstallDirGivesADefaultThatIsRejectedAndPutBack)
{
    common::InstallDir = "C:\\";
    Form5 form;
    EXPECT_EQ(form.ui.Text2->text(), "C:\\\\hexedit");
    form.ui.Command2->click();
    EXPECT_EQ(prompts(), QStringList{"Invalid path !"});
    // The default that is put back is the same rejected text, so another click would give the same
    // message.
    EXPECT_EQ(form.ui.Text2->text(), "C:\\\\hexedit");
    EXPECT_FALSE(QFileInfo::exists(c("hexedit")));
}

TEST_F(Kit, AFailedCheckLeavesTheDiskAndPutsTheDefaultBack)
{
    Form5 form;
    form.show();
    const QStringList before = entries(disk.install());
    // The blank in the name is what makes this path invalid. The directory above it exists, so
    // only the check on the text can stop the copy.
    form.ui.Text2->setText("c:\\velmaro\\two words");
    form.ui.Command2->click();
    EXPECT_EQ(prompts(), QStringList{"Invalid path !"});
    EXPECT_EQ(form.ui.Text2->text(), "C:\\VELMARO\\hexedit");
    // The listing taken before the click must be unchanged: the path is checked before any
    // directory is made.
    EXPECT_EQ(entries(disk.install()), before);
    EXPECT_TRUE(form.isVisible());
    form.close();
}

TEST_F(Kit, CentresItselfWhenShown)
{
    // The form takes the screen's size from this double, so the expected position does not depend
    // on the real display.
    doubles.screen.value = QSize(1280, 1024);
    Form5 form;
    form.show();
    (void)QTest::qWaitForWindowExposed(&form, 1000);
    const QSize outer = form.frameGeometry().size();
    // The window frame counts as part of the size. With a frame 400 wide, the left edge would be
    // at (1280 - 400) / 2 = 440.
    EXPECT_EQ(form.frameGeometry().topLeft(),
              QPoint((1280 - outer.width()) / 2, (1024 - outer.height()) / 2));
    form.close();
}

TEST_F(Kit, ControlsSayWhatTheyAreToAScreenReader)
{
    Form5 form;
    for (QWidget* w : std::initializer_list<QWidget*>{form.ui.Drive1, form.ui.Dir1, form.ui.Text2}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        ASSERT_TRUE(a) << w->objectName().toStdString();
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << w->objectName().toStdString();
    }
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(form.ui.Text2);
    ASSERT_TRUE(box->textInterface());
    EXPECT_EQ(box->textInterface()->text(0, box->textInterface()->characterCount()), "C:\\VELMARO\\hexedit");
    // Each directory entry reads as its name, with its whole path as the description.
    const QListWidgetItem* saves = form.ui.Dir1->item(3);
    EXPECT_EQ(saves->text(), "SAVES");
    EXPECT_EQ(saves->data(Qt::AccessibleDescriptionRole).toString(), "C:\\VELMARO\\SAVES");
    // The caption above the box is its label.
    bool labelled = false;
    // The label is looked for among the related objects instead of being taken as the first, since
    // a control can have more than one relation.
    for (const auto& [other, relation] : box->relations(QAccessible::Label))
        labelled = labelled || other->object() == form.ui.Label2;
    EXPECT_TRUE(labelled);
    QAccessibleInterface* combo = QAccessible::queryAccessibleInterface(form.ui.Drive1);
    EXPECT_TRUE(combo->text(QAccessible::Value).startsWith("c:"));
}

// ---- through the main window ---------------------------------------------------------------

struct Dialogs : ::testing::Test {
    MainWindow w;
    // Null until start() has run. Each test calls start() itself, so that it can pass a
    // configuration of its own.
    Form1* f = nullptr;
    void start(const QByteArray& config = "D:\\\r\nC:\\VELMARO\\\r\n")
    {
        w.disk.writeConfig(config);
        // The order matters to withCopier, which takes a row number: game 0 has four utility
        // files, game 1 an empty directory.
        w.disk.writeCatalogue({
            Game{.title = "Tool Game", .overview = "tool", .utilities = "tool"},
            Game{.title = "Empty Tool", .overview = "x", .utilities = "EMPTY"},
        });
        w.disk.writeCdFile("utility/TOOL/velma.txt", "Saves editor");
        w.disk.writeCdFile("utility/TOOL/a.exe", "A");
        w.disk.writeCdFile("utility/TOOL/b.dat", "B");
        w.disk.writeCdFile("utility/TOOL/C.TXT", "C");
        QDir().mkpath(w.disk.cd("utility/EMPTY"));
        // Each kit file holds its own name after "kit ", so a copy that mixed up two files could
        // be told from a right one.
        for (const QString& name : common::kHexeditFiles)
            w.disk.writeCdFile("hexedit/" + name, "kit " + name.toUtf8());
        f = &w.start();
    }
    QString c(const QString& relative) const { return w.disk.install("../" + relative); }
    // Besides collecting the texts, each call checks the type and title of every box shown so far,
    // so tests that only compare the texts cover those too.
    QStringList prompts() const
    {
        QStringList out;
        for (const auto& b : w.doubles.boxes.shown) {
            EXPECT_EQ(b.type, 0);
            EXPECT_EQ(b.title, "Tarvolin CD '96");
            out << b.prompt;
        }
        return out;
    }
    // Opens the installer through the main window's action and hands the open dialog to act. The
    // lambdas tell whileOpen how to find the dialog and how to open it.
    void withKit(const std::function<void(Form5&)>& act)
    {
        whileOpen<Form5>([this] { return f->hexInstaller(); }, act, [this] { f->ui.Hexeditor->trigger(); });
    }
    // Shows the game's utility description, then opens the copier.
    void withCopier(int game, const std::function<void(Form6&)>& act)
    {
        f->ui.List1->setCurrentRow(game);
        f->ui.Command3D3->click();
        // The copy button appears only after the description has been asked for, so the two steps
        // before this one cannot be left out. In tests that open the copier repeatedly, they also
        // bring the button back.
        ASSERT_TRUE(f->ui.Command3D4->isVisible());
        w.doubles.boxes.shown.clear(); // a missing description is not what these tests look at
        whileOpen<Form6>([this] { return f->utilityCopier(); }, act, [this] { f->ui.Command3D4->click(); });
    }
};

TEST_F(Dialogs, TheKitIsCopiedIntoTheDefaultDestinationAndTheDialogCloses)
{
    start();
    withKit([&](Form5& kit) {
        EXPECT_EQ(kit.ui.Text2->text(), "C:\\VELMARO\\hexedit");
        EXPECT_EQ(QApplication::activeModalWidget(), &kit);
        kit.ui.Command2->click();
        // The copy runs inside the click, so when click() returns the files are there, the message
        // has been shown and the dialog is closed.
        EXPECT_FALSE(kit.isVisible());
    });
    EXPECT_EQ(prompts(), QStringList{"Files copied successfully to: C:\\VELMARO\\hexedit"});
    QStringList expected = common::kHexeditFiles;
    // QStringList::sort is case-sensitive by default, which matches the order in which entries()
    // lists the directory.
    expected.sort();
    EXPECT_EQ(entries(c("VELMARO/hexedit")), expected);
    QFile cfg(c("VELMARO/hexedit/hex.cfg"));
    ASSERT_TRUE(cfg.open(QIODevice::ReadOnly));
    EXPECT_EQ(cfg.readAll(), "kit hex.cfg");
    // Exactly two changes: the hourglass goes on once for the whole copy, not once per file, and
    // the default pointer comes back at the end.
    EXPECT_EQ(w.doubles.pointers.log, (QStringList{"screen:hourglass", "screen:default"}));
}

TEST_F(Dialogs, APickedDirectoryTakesTheKitItselfAndATypedOneIsMade)
{
    start();
    QDir().mkpath(c("GAMES"));
    withKit([&](Form5& kit) {
        // Has the effect of opening the directory in the list: the path goes into the box without
        // hexedit, so the files land in GAMES itself.
        kit.setDirPath("C:\\GAMES");
        EXPECT_EQ(kit.ui.Text2->text(), "C:\\GAMES");
        kit.ui.Command2->click();
    });
    EXPECT_EQ(prompts(), QStringList{"Files copied successfully to: C:\\GAMES"});
    EXPECT_EQ(entries(c("GAMES")).size(), 9);
    EXPECT_FALSE(QFileInfo::exists(c("GAMES/hexedit")));

    w.doubles.boxes.shown.clear();
    withKit([&](Form5& kit) {
        // A drive letter without a backslash is taken from the root of the drive, so c:hex becomes
        // c:\hex, as the message shows. The letter keeps the case in which it was typed.
        kit.ui.Text2->setText("c:hex");
        kit.ui.Command2->click();
    });
    EXPECT_EQ(prompts(), QStringList{"Files copied successfully to: c:\\hex"});
    EXPECT_EQ(entries(c("hex")).size(), 9);
}

TEST_F(Dialogs, AMissingKitFileIsNamedAndTheKitDialogStaysOpen)
{
    start();
    // Removed after start() has written the kit, so eight of the nine files can still be copied.
    QFile::remove(w.disk.cd("hexedit/joiner.exe"));
    bool openAfter = false;
    withKit([&](Form5& kit) {
        kit.ui.Command2->click();
        openAfter = kit.isVisible();
        // The dialog stays open after a failure, so the test has to close it by its Exit button.
        kit.ui.Command4->click();
    });
    EXPECT_TRUE(openAfter);
    EXPECT_EQ(prompts(),
              QStringList{"These files could not be copied to C:\\VELMARO\\hexedit:\r\njoiner.exe"});
    EXPECT_EQ(entries(c("VELMARO/hexedit")).size(), 8);
}

TEST_F(Dialogs, ExitCopiesNothingAndEachOpeningIsAFreshLoad)
{
    start();
    Form5* first = nullptr;
    withKit([&](Form5& kit) {
        first = &kit;
        kit.ui.Text2->setText("C:\\ELSEWHERE");
        kit.setDirPath("C:\\");
        kit.ui.Command4->click();
        EXPECT_FALSE(kit.isVisible());
    });
    EXPECT_TRUE(prompts().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(c("VELMARO/hexedit")));
    // Changed between two openings. The new dialog shows the new value, which proves that nothing
    // is kept from the first one, neither the typed text nor the directory opened there.
    common::InstallDir = "D:\\";
    withKit([&](Form5& kit) {
        EXPECT_NE(&kit, first);
        EXPECT_EQ(kit.dirPath(), "D:\\");
        EXPECT_EQ(kit.ui.Text2->text(), "D:\\\\hexedit");
        kit.close(); // through the frame
    });
}

TEST_F(Dialogs, TheCopierCopiesLastToFirstWithTheSelectionClimbing)
{
    start();
    std::vector<int> selected;
    Form6* copier = nullptr;
    withCopier(0, [&](Form6& dialog) {
        copier = &dialog;
        EXPECT_EQ(rows(dialog.ui.File1), (QStringList{"a.exe", "b.dat", "C.TXT", "velma.txt"}));
        const auto watch = QObject::connect(dialog.ui.File1, &QListWidget::currentRowChanged,
                                            [&](int row) { selected.push_back(row); });
        // The sources vanish after listing, so the failure message shows the order they were tried.
        for (const char* name : {"a.exe", "b.dat", "C.TXT", "velma.txt"})
            QFile::remove(w.disk.cd(QString("utility/TOOL/") + name));
        // As a user leaves it: an entry clicked, the list holding the focus.
        dialog.ui.File1->setFocus();
        QTest::mouseClick(dialog.ui.File1->viewport(), Qt::LeftButton, {},
                          dialog.ui.File1->visualItemRect(dialog.ui.File1->item(1)).center());
        ASSERT_EQ(dialog.ui.File1->selectedItems().size(), 1);
        // The click above changed the current row and was recorded. Clearing leaves only the rows
        // that the copy itself selects.
        selected.clear();
        dialog.ui.Copyfiles->click();
        QObject::disconnect(watch);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.ui.File1->selectedItems().size(), 0);
        EXPECT_EQ(dialog.ui.File1->currentRow(), -1);
    });
    // The rows are 0 to 3. The copy starts at velma.txt in row 3 and climbs to a.exe in row 0, and
    // -1 means that no row is current at the end.
    EXPECT_EQ(selected, (std::vector<int>{3, 2, 1, 0, -1}));
    EXPECT_EQ(prompts(), QStringList{"These files could not be copied to C:\\VELMARO\\TOOL:\r\n"
                                     "velma.txt\r\nC.TXT\r\nb.dat\r\na.exe"});
    // Closed through its frame: the button stays.
    EXPECT_TRUE(f->ui.Command3D4->isVisible());
    ASSERT_TRUE(copier);
}

TEST_F(Dialogs, ACopyClosesTheCopierAndHidesTheCopyButton)
{
    start();
    withCopier(0, [&](Form6& dialog) {
        EXPECT_EQ(dialog.ui.Text1->text(), "C:\\VELMARO\\TOOL");
        dialog.ui.Copyfiles->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_EQ(prompts(), QStringList{"Files copied successfully to: C:\\VELMARO\\TOOL"});
    // The same four files as in the dialog, but in the case-sensitive order of entries(), where
    // C.TXT comes first.
    EXPECT_EQ(entries(c("VELMARO/TOOL")), (QStringList{"C.TXT", "a.exe", "b.dat", "velma.txt"}));
    EXPECT_FALSE(f->ui.Command3D4->isVisible());
}

TEST_F(Dialogs, CancelHidesTheCopyButtonTheFrameDoesNot)
{
    start();
    // Closing by the frame leaves the offer to copy standing, so the copier can be opened again
    // from the same button.
    withCopier(0, [&](Form6& dialog) { dialog.close(); });
    EXPECT_TRUE(f->ui.Command3D4->isVisible());
    withCopier(0, [&](Form6& dialog) {
        dialog.ui.Command1->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_FALSE(f->ui.Command3D4->isVisible());
    EXPECT_TRUE(prompts().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(c("VELMARO/TOOL")));
}

TEST_F(Dialogs, EscapeIsCancelOrExitFromEveryControl)
{
    start();
    // Each control in turn holds the focus when Escape is pressed: nothing is copied, and the
    // copier's Cancel hides "Copy files" as its button does.
    for (int i = 0;; ++i) {
        // Escape closes the dialog, so each turn opens a new one and tries the next control. The
        // controls are found at run time, and the loop ends after the last: with five of them, i =
        // 4 gives 5 < 5, so more stays false.
        bool more = false;
        withKit([&](Form5& kit) {
            // A control gets the keyboard focus only once its window is active, so the test waits
            // for that before it sets the focus.
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &kit; }, 2000));
            const auto controls = kit.findChildren<QWidget*>();
            std::vector<QWidget*> focusable;
            // Only visible controls that Tab can reach are tried. The bit test works because focus
            // policies are combinations of flags.
            for (QWidget* c : controls)
                if (c->focusPolicy() & Qt::TabFocus && c->isVisible())
                    focusable.push_back(c);
            // Also fails when no control can take the focus, so the test cannot pass without
            // having pressed Escape once.
            ASSERT_LT(size_t(i), focusable.size());
            more = size_t(i) + 1 < focusable.size();
            QWidget* control = focusable[size_t(i)];
            control->setFocus(Qt::TabFocusReason);
            SCOPED_TRACE(control->objectName().toStdString());
            ASSERT_TRUE(control->hasFocus());
            QTest::keyClick(control, Qt::Key_Escape);
            EXPECT_FALSE(kit.isVisible());
            EXPECT_EQ(kit.result(), QDialog::Rejected);
        });
        if (!more)
            break;
    }
    EXPECT_FALSE(QFileInfo::exists(c("VELMARO/hexedit")));
    // The plus turns each lambda into a plain function pointer. Without it the three would have
    // different types and could not stand in one list.
    for (QWidget* (*control)(Form6&) :
         {+[](Form6& d) -> QWidget* { return d.ui.File1; }, +[](Form6& d) -> QWidget* { return d.ui.Text1; },
          +[](Form6& d) -> QWidget* { return d.ui.Copyfiles; }}) {
        withCopier(0, [&](Form6& copier) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &copier; }, 2000));
            control(copier)->setFocus(Qt::TabFocusReason);
            SCOPED_TRACE(control(copier)->objectName().toStdString());
            ASSERT_TRUE(control(copier)->hasFocus());
            QTest::keyClick(control(copier), Qt::Key_Escape);
            EXPECT_FALSE(copier.isVisible());
            EXPECT_EQ(copier.result(), Form6::Cancelled);
        });
        // The button is visible again at the start of each turn, as withCopier checks, so each
        // control is shown to hide it on its own.
        EXPECT_FALSE(f->ui.Command3D4->isVisible());
    }
    EXPECT_FALSE(QFileInfo::exists(c("VELMARO/TOOL")));
    EXPECT_TRUE(prompts().isEmpty());
}

TEST_F(Dialogs, AnEmptyUtilityDirectoryStillMakesTheDirectory)
{
    start();
    withCopier(1, [&](Form6& dialog) {
        EXPECT_EQ(dialog.ui.File1->count(), 0);
        dialog.ui.Copyfiles->click();
    });
    EXPECT_EQ(prompts(), QStringList{"Files copied successfully to: C:\\VELMARO\\EMPTY"});
    // The target directory is made even though there is no file to put in it, and the copy counts
    // as a success.
    EXPECT_TRUE(QFileInfo(c("VELMARO/EMPTY")).isDir());
    EXPECT_FALSE(f->ui.Command3D4->isVisible());
}

// A utility directory that cannot be listed (no CD in the drive, a Utilities value that names
// nothing) is named as soon as the copier is up, and Copy makes nothing and claims nothing
// until the directory can be read.
TEST_F(Dialogs, AUtilityDirectoryThatCannotBeListedIsNamedAndNothingIsCopied)
{
    // spoil makes the utility directory unreadable after the window is up, and mend makes it
    // readable again while the copier is still open.
    struct Case {
        const char* what;
        std::function<void(MainWindow&)> spoil;
        std::function<void(MainWindow&)> mend;
    };
    const Case cases[] = {
        {"the directory is not on the CD",
         [](MainWindow& m) { QDir(m.disk.cd("utility/TOOL")).removeRecursively(); },
         [](MainWindow& m) { m.disk.writeCdFile("utility/TOOL/velma.txt", "back"); }},
        {"the CD is not in its drive",
         [&](MainWindow& m) {
             fs::DriveMap map = fs::driveMap();
             // No folder has this name, so the letter stays mapped while everything on the drive
             // is gone.
             map.set(u'D', fs::HostPath(m.disk.cd() + ".not-mounted"));
             fs::setDriveMap(map);
         },
         [&](MainWindow& m) {
             fs::DriveMap map = fs::driveMap();
             map.set(u'D', fs::HostPath(m.disk.cd()));
             fs::setDriveMap(map);
         }},
    };
    start();
    const QString named = "The utility directory D:\\utility\\TOOL cannot be read.\r\n"
                          "Check that the CD is in its drive.";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        f->ui.List1->setCurrentRow(0);
        f->ui.Command3D3->click();
        ASSERT_TRUE(f->ui.Command3D4->isVisible());
        // Done after the description has been shown, so the main window still worked with a
        // readable CD and only the copier meets the failure.
        k.spoil(w);
        w.doubles.boxes.shown.clear();
        whileOpen<Form6>([this] { return f->utilityCopier(); },
                         [&](Form6& dialog) {
                             // Told once the dialog is up, over it.
                             for (int i = 0; i < 100 && prompts().isEmpty(); ++i)
                                 QTest::qWait(10);
                             EXPECT_EQ(prompts(), QStringList{named});
                             EXPECT_EQ(dialog.ui.File1->count(), 0);
                             dialog.ui.Copyfiles->click();
                             EXPECT_TRUE(dialog.isVisible());
                             // value(1) gives an empty string when there is no second message, so
                             // the comparison fails without ending the program as an index out of
                             // range could.
                             EXPECT_EQ(prompts().value(1), named + "\r\nNothing was copied.");
                             EXPECT_FALSE(QFileInfo::exists(c("VELMARO/TOOL")));
                             // Once the directory can be read, Copy lists it and copies.
                             k.mend(w);
                             dialog.ui.Copyfiles->click();
                         },
                         [this] { f->ui.Command3D4->click(); });
        // One message when the dialog opened, one for the refused copy and one for the copy that
        // worked. The successful one closes the dialog.
        EXPECT_EQ(prompts().size(), 3);
        EXPECT_EQ(prompts().value(2), "Files copied successfully to: C:\\VELMARO\\TOOL");
        EXPECT_TRUE(QFileInfo(c("VELMARO/TOOL/velma.txt")).isFile());
        // Taken away so that the next case again starts without the directory and can show that a
        // refused copy does not make it.
        QDir(c("VELMARO/TOOL")).removeRecursively();
    }
}

// Two CD files that a DOS name cannot tell apart: the first copied stays, the second is
// reported as not copied, never silently written over the first.
TEST_F(Dialogs, TwoFilesForOneDestinationFileAreNotBothClaimedAsCopied)
{
    start();
    w.disk.writeCdFile("utility/TOOL/Notes.txt", "mixed case");
    w.disk.writeCdFile("utility/TOOL/NOTES.TXT", "upper case");
    QStringList listed;
    withCopier(0, [&](Form6& dialog) {
        listed = rows(dialog.ui.File1);
        dialog.ui.Copyfiles->click();
        EXPECT_TRUE(dialog.isVisible());
        dialog.ui.Command1->click();
    });
    // The four files from start() and the two added here: the copier lists both spellings,
    // although only one of them can reach the target.
    ASSERT_EQ(listed.size(), 6);
    // Copied from the last entry to the first: the later in the list is copied first.
    const int mixed = int(listed.indexOf("Notes.txt")), upper = int(listed.indexOf("NOTES.TXT"));
    const QString first = mixed > upper ? "Notes.txt" : "NOTES.TXT";
    const QString second = mixed > upper ? "NOTES.TXT" : "Notes.txt";
    EXPECT_EQ(prompts(), QStringList{"These files could not be copied to C:\\VELMARO\\TOOL:\r\n" + second});
    const QStringList copied = entries(c("VELMARO/TOOL"));
    // Either spelling sorts between C.TXT and a.exe, because entries() puts capital letters before
    // small ones, so one expected list serves both orders.
    EXPECT_EQ(copied, (QStringList{"C.TXT", first, "a.exe", "b.dat", "velma.txt"}));
    EXPECT_EQ(testing_support::readBack(c("VELMARO/TOOL/" + first)),
              first == "Notes.txt" ? "mixed case" : "upper case");
}

// Between files the copy lets events run, with the hourglass on, so the windows repaint and the
// selection is seen to climb; a click, a key or the window frame's close in that time is
// dropped: the copy runs to its end and reports once.
TEST_F(Dialogs, TheCopyLetsTheWindowsRepaintAndDropsWhatTheUserDoesMeanwhile)
{
    start();
    // What can be observed at one run of events in the middle of the copy: files already in the
    // target, the row selected and whether the hourglass is on.
    struct Seen {
        int copied;
        int row;
        bool hourglass;
    };
    std::vector<Seen> seen;
    int painted = 0;
    withCopier(0, [&](Form6& dialog) {
        struct PaintCounter : QObject {
            int* count;
            explicit PaintCounter(int* c) : count(c) {}
            bool eventFilter(QObject*, QEvent* e) override
            {
                // Paints are counted and passed on: returning false lets the list draw itself as
                // usual.
                if (e->type() == QEvent::Paint)
                    ++*count;
                return false;
            }
        } counter(&painted);
        dialog.ui.File1->viewport()->installEventFilter(&counter);
        // Called each time the copy lets events run. It records the state first, then acts as an
        // impatient user who clicks Cancel, presses Escape, presses Space on the copy button and
        // closes the window.
        w.doubles.pump.onCall = [&](int) {
            seen.push_back({int(entries(c("VELMARO/TOOL")).size()), dialog.ui.File1->currentRow(),
                            w.doubles.pointers.screenPointer == platform::Pointer::Hourglass});
            // Asks for a repaint, which is only carried out when events are handled, so the paint
            // count shows that they really ran.
            dialog.ui.File1->viewport()->update();
            QTest::mouseClick(dialog.ui.Command1, Qt::LeftButton);
            QTest::keyClick(dialog.ui.Text1, Qt::Key_Escape);
            QTest::keyClick(dialog.ui.Copyfiles, Qt::Key_Space);
            // Synchronous delivery has the close handled before this call returns, that is, while
            // the copy is still in progress.
            QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                dialog.windowHandle());
        };
        dialog.ui.Copyfiles->click();
        // The callback refers to the dialog and must not be called once that is gone.
        w.doubles.pump.onCall = nullptr;
        dialog.ui.File1->viewport()->removeEventFilter(&counter);
        EXPECT_FALSE(dialog.isVisible());
    });
    ASSERT_EQ(seen.size(), 4u);
    // Copied last to first: when the events run, the entry above the one just copied is selected.
    const int rowsSeen[] = {2, 1, 0, -1};
    // After velma.txt, the first file, one file is in the target and row 2 is current. After
    // a.exe, the last, there are four files and the row is -1.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[size_t(i)].copied, i + 1);
        EXPECT_EQ(seen[size_t(i)].row, rowsSeen[i]);
        EXPECT_TRUE(seen[size_t(i)].hourglass);
    }
    EXPECT_GE(painted, 4);
    EXPECT_EQ(w.doubles.pointers.screenPointer, platform::Pointer::Default);
    EXPECT_EQ(prompts(), QStringList{"Files copied successfully to: C:\\VELMARO\\TOOL"});
    EXPECT_EQ(entries(c("VELMARO/TOOL")), (QStringList{"C.TXT", "a.exe", "b.dat", "velma.txt"}));
    // Copied, not cancelled: the button goes.
    EXPECT_FALSE(f->ui.Command3D4->isVisible());
}

// An ending signal while a copy runs ends the program as Exit does: the copy stops between two
// files, the windows close, and nothing is reported to windows that are gone. Run in a child
// process, whose end the signal's own ending would otherwise take over.
TEST_F(Dialogs, AnEndingSignalStopsTheCopyBetweenTwoFiles)
{
    // The child starts afresh rather than forked from a process whose event loop runs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    start();
    // This runs only in the child process, which in the threadsafe style is started anew and runs
    // the test from its beginning, so it has a window and a disk of its own.
    const auto copyUntilTheSignal = [&] {
        platform::EndingSignals endingSignals;
        bool ending = false;
        // Closes the main window and asks the event loop to end while the copier's click is still
        // being handled further up the stack.
        endingSignals.onSignal([&] {
            ending = true;
            f->close();
            QCoreApplication::exit(0);
        });
        bool closed = false;
        withCopier(0, [&](Form6& dialog) {
            w.doubles.pump.onCall = [&](int call) {
                // By the second call velma.txt and C.TXT have been copied, and b.dat and a.exe
                // have not.
                if (call == 2)
                    ::raise(SIGTERM);
            };
            dialog.ui.Copyfiles->click();
            w.doubles.pump.onCall = nullptr;
            closed = !dialog.isVisible();
        });
        // Each check that fails sets its own bit, so the exit code tells which ones did: 12, for
        // instance, means that a message was shown (4) and that the wrong files were copied (8).
        // Only 0 passes.
        int wrong = 0;
        wrong |= ending ? 0 : 1;
        wrong |= closed ? 0 : 2;
        wrong |= prompts().isEmpty() ? 0 : 4;
        wrong |= entries(c("VELMARO/TOOL")) == QStringList{"C.TXT", "velma.txt"} ? 0 : 8;
        wrong |= f->isVisible() ? 16 : 0;
        wrong |= w.doubles.pointers.screenPointer == platform::Pointer::Default ? 0 : 32;
        // Past the signal's own ending, which would end the process by it.
        std::_Exit(wrong);
    };
    EXPECT_EXIT(copyUntilTheSignal(), testing::ExitedWithCode(0), "");
}

// From a CD image whose utility directory has a file with a damaged record: the copier lists
// it, copies the rest and names it as not copied.
TEST_F(Dialogs, ADamagedFileInAnImageIsListedAndReportedAsNotCopied)
{
    // The image is built with the external program xorriso. Where that is missing, the test is
    // skipped and not failed.
    if (!testing_support::xorrisoMissing().isEmpty())
        GTEST_SKIP() << testing_support::xorrisoMissing().toStdString();
    start();
    QTemporaryDir dir;
    const QString iso = dir.filePath("cd.iso");
    QString log;
    ASSERT_TRUE(testing_support::makeImage(w.disk.cd(), iso, testing_support::ImageKind::RockRidge, &log))
        << log.toStdString();
    QByteArray bytes = testing_support::readBack(iso);
    // An ISO 9660 directory stores file names in capitals with a version number, so b.dat is
    // searched for as B.DAT;1.
    const qint64 record = testing_support::directoryRecordOffset(bytes, "B.DAT;1");
    ASSERT_GT(record, 0);
    // In an ISO 9660 directory record the extent's block number starts at byte 2, in little-endian
    // order, so byte 5 is its highest byte. Setting it to 0x7f gives a block number above two
    // thousand million. The name and the size are untouched, so the file can still be listed.
    bytes[record + 5] = '\x7f'; // the file's extent far past the image's end
    ASSERT_TRUE(writeFile(iso, bytes));
    fs::DriveMap map = fs::driveMap();
    // From here on D: is read from the image and no longer from the folder it was built from.
    ASSERT_TRUE(map.setImage(u'D', fs::HostPath(iso)));
    fs::setDriveMap(map);
    // An older copy is already in the target. It must survive, which shows that a failed copy does
    // not damage the file it was to replace.
    writeFile(c("VELMARO/TOOL/b.dat"), "the old b.dat");

    withCopier(0, [&](Form6& dialog) {
        EXPECT_EQ(rows(dialog.ui.File1), (QStringList{"a.exe", "b.dat", "C.TXT", "velma.txt"}));
        dialog.ui.Copyfiles->click();
        EXPECT_TRUE(dialog.isVisible());
        dialog.ui.Command1->click();
    });
    EXPECT_EQ(prompts(), QStringList{"These files could not be copied to C:\\VELMARO\\TOOL:\r\nb.dat"});
    EXPECT_EQ(entries(c("VELMARO/TOOL")), (QStringList{"C.TXT", "a.exe", "b.dat", "velma.txt"}));
    EXPECT_EQ(testing_support::readBack(c("VELMARO/TOOL/b.dat")), "the old b.dat");
    EXPECT_EQ(testing_support::readBack(c("VELMARO/TOOL/a.exe")), "A");
    EXPECT_EQ(testing_support::readBack(c("VELMARO/TOOL/velma.txt")), "Saves editor");
}

TEST_F(Dialogs, AnInvalidPathPutsBackTheUpperCaseDefault)
{
    // The configuration is in lower case and the default is still shown in capitals, so the
    // capitals do not come from the file.
    start("d:\\\r\nc:\\velmaro\\\r\n");
    withCopier(0, [&](Form6& dialog) {
        EXPECT_EQ(dialog.ui.Text1->text(), "C:\\VELMARO\\TOOL");
        // The blank makes the path invalid, so the text is replaced by the default. The path tried
        // next is well formed and fails only on the disk, and then the typed text stays for the
        // user to correct.
        dialog.ui.Text1->setText("c:\\my tools");
        dialog.ui.Copyfiles->click();
        EXPECT_EQ(dialog.ui.Text1->text(), "C:\\VELMARO\\TOOL");
        EXPECT_TRUE(dialog.isVisible());
        // A missing parent is said, and the copier stays.
        dialog.ui.Text1->setText("c:\\nope\\tool");
        dialog.ui.Copyfiles->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.ui.Text1->text(), "c:\\nope\\tool");
        dialog.ui.Command1->click();
    });
    ASSERT_EQ(prompts().size(), 2);
    EXPECT_EQ(prompts()[0], "Invalid path !");
    EXPECT_EQ(prompts()[1], directoryFailureMessage("c:\\nope\\tool"));
    EXPECT_FALSE(QFileInfo::exists(c("nope")));
    // Hidden by the Cancel click that ends the session, since neither attempt copied anything.
    EXPECT_FALSE(f->ui.Command3D4->isVisible());
}

TEST_F(Dialogs, TheCopierCentresItselfAndNamesItsControls)
{
    start();
    withCopier(0, [&](Form6& dialog) {
        const QSize outer = dialog.frameGeometry().size();
        // This test sets no screen size itself and relies on 1024 by 768. The frame counts as part
        // of the window's size.
        EXPECT_EQ(dialog.frameGeometry().topLeft(),
                  QPoint((1024 - outer.width()) / 2, (768 - outer.height()) / 2));
        for (QWidget* c : std::initializer_list<QWidget*>{dialog.ui.File1, dialog.ui.Text1}) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c);
            ASSERT_TRUE(a);
            EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << c->objectName().toStdString();
        }
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(dialog.ui.Text1);
        ASSERT_TRUE(box->textInterface());
        EXPECT_EQ(box->textInterface()->text(0, box->textInterface()->characterCount()), "C:\\VELMARO\\TOOL");
        dialog.ui.Command1->click();
    });
}

// A Utilities value with a ß names its directory as the code page upper-cases it, so the copier
// lists the files there and copies them under that name.
TEST(UtilityCase, AUtilitiesValueWithSharpSIsItsOwnDirectory)
{
    MainWindow w;
    w.disk.writeConfig();
    w.disk.writeCatalogue(
        {Game{.title = "Sharp", .overview = "x", .utilities = QString::fromUtf8("Straße")}});
    w.disk.writeCdFile(QString::fromUtf8("utility/Straße/velma.txt"), "Road tools");
    w.disk.writeCdFile(QString::fromUtf8("utility/Straße/map.exe"), "map");
    Form1& f = w.start();
    f.ui.Command3D3->click();
    // The ß stays as it is between capital letters. Qt's own toUpper would turn it into SS and so
    // name a directory that is not on the CD.
    EXPECT_TRUE(f.text6().contains(QString::fromUtf8("D:\\UTILITY\\STRAßE")));
    QStringList listed;
    whileOpen<Form6>([&] { return f.utilityCopier(); },
                     [&](Form6& copier) {
                         EXPECT_EQ(copier.ui.Text1->text(), QString::fromUtf8("C:\\VELMARO\\STRAßE"));
                         for (int i = 0; i < copier.ui.File1->count(); ++i)
                             listed << copier.ui.File1->item(i)->text();
                         copier.ui.Copyfiles->click();
                     },
                     [&] { f.ui.Command3D4->click(); });
    EXPECT_EQ(listed, (QStringList{"map.exe", "velma.txt"}));
    // The copy must exist under the name the copier showed, so the ß has to survive on the way to
    // the host's file system too.
    EXPECT_TRUE(QFile::exists(w.disk.install(QString::fromUtf8("STRAßE/map.exe"))));
}

} // namespace
