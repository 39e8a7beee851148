/*
 * Checks printing from the cutting of lines up to jobs on a print server, with fewer doubles at
 * each stage. The print command runs first against a recording printer, which marks the end of a
 * document with <end> or <abort>; then the Qt printer writes PDF files that pdftotext and pdfinfo
 * read back; then a timer answers the real print dialog; and last a cupsd started by the test
 * takes the jobs. Tests that need the window call start() first, and they act in the middle of a
 * print through the pump double's onCall, which runs once for each line cut.
 */
#include "main/print_layout.h"
#include "platform/media_qt.h"
#include "platform/print_warm_up.h"
#include "platform/printing.h"
#include "platform/printing_qt.h"
#include "support/main_harness.h"
#include "ui/gauge.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Failures show texts as text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

using testing_support::Game;
using testing_support::MainWindow;

namespace {

// Stands before each printed piece of text; the limit of 70 characters counts from after it, so a
// full line is 75 characters wide.
const QString kIndent = "     ";
// The page head that comes before the text. body() checks and removes it, and counts such as 4 + 2
// below mean these four lines and two of text.
const QStringList kHead = {"", "", kIndent, ""};

QString times(const char* piece, int n) { return QString(piece).repeated(n); }

// One game whose overview the loader assembles into Text6.
struct Printing : ::testing::Test {
    MainWindow w;
    Form1* f = nullptr;
    // Refers to the recorder inside w's doubles, so assigning a new RecordingPrinter to it resets
    // the printer the program prints on.
    testing_doubles::RecordingPrinter& printer = w.doubles.print.recorder;

    // Not a SetUp, since tests pass their own overview and the CUPS tests need their server up
    // first. The text goes through the CD file and the loader, which puts a line break in front:
    // "Line one" arrives in Text6 as "\r\nLine one".
    void start(const QByteArray& overview = "A short overview.")
    {
        w.disk.writeConfig();
        w.disk.writeCatalogue({Game{.title = "Printed Game", .overview = "printed"}});
        w.disk.writeCdFile("overview/printed.txt", overview);
        f = &w.start();
    }
    void printCommand() { f->ui.print->trigger(); }
    // For use from the pump hook, because the progress window is visible only while a print runs.
    // QTest::mouseClick delivers the click directly, so Cancel's handler has run when this
    // returns.
    void clickCancel()
    {
        Form2* form2 = f->progressWindow();
        ASSERT_TRUE(form2 && form2->isVisible());
        QTest::mouseClick(form2->ui.Command1, Qt::LeftButton);
    }
    // The lines of the text itself: what follows the page head.
    QStringList body(const testing_doubles::RecordingPrinter& p) const
    {
        QStringList lines = p.lines;
        EXPECT_EQ(lines.mid(0, 4), kHead);
        return lines.mid(4);
    }
};

TEST_F(Printing, TheLayoutCutsLinesOfSeventyAfterFiveSpaces)
{
    start();
    // The rule behind the rows: while more than 70 characters are left, a carriage return within
    // the first 70 ends the line and takes the next character with it; failing that, the cut comes
    // after the last space up to column 70, unless that is column 1; failing that, at 70. In the
    // paragraph of 160 characters the spaces fall on multiples of 8, so the first cut is at 64 and
    // leaves 96, and the second leaves 32, which are printed whole.
    const struct {
        const char* what;
        QString text;
        QStringList lines; // the printed lines after the page head, without the indent
    } cases[] = {
        {"70 or fewer, with line breaks: one line",
         "Go north.\r\nTake the key.\r\n",
         {"Go north.\r\nTake the key.\r\n"}},
        {"exactly 70 with a space: one line", times("abcd ", 14), {times("abcd ", 14)}},
        {"71 without a space: a hard cut", times("a", 71), {times("a", 70), "a"}},
        {"the only space in column 1: a hard cut",
         " " + times("b", 80),
         {" " + times("b", 69), times("b", 11)}},
        {"a carriage return at 70 ends a line of 69",
         times("c", 69) + "\r\n" + times("d", 10),
         {times("c", 69), times("d", 10)}},
        {"a carriage return at 71 is word-wrapped first",
         times("e", 70) + "\r\n" + times("f", 10),
         {times("e", 70), "\r\n" + times("f", 10)}},
        {"a carriage return takes the character after it, whatever it is",
         times("g", 10) + "\r" + times("h", 70),
         {times("g", 10), times("h", 69)}},
        {"a long paragraph wraps after the last space at or before 70",
         times("abcdefg ", 20),
         {times("abcdefg ", 8), times("abcdefg ", 8), times("abcdefg ", 4)}},
        {"a loader text begins with one more line of five spaces",
         "\r\n" + times("x", 80),
         {"", times("x", 70), times("x", 10)}},
        {"an empty text prints the head and an empty line", "", {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        printer.lines.clear();
        w.doubles.pump.calls = 0;
        ASSERT_TRUE(f->PrintText(c.text));
        QStringList expected;
        for (const QString& line : c.lines)
            expected << kIndent + line;
        expected << "<end>";
        EXPECT_EQ(body(printer), expected);
        // The loop runs once per line cut, and only there are events let in.
        EXPECT_EQ(w.doubles.pump.calls, c.lines.size() - 1);
        EXPECT_EQ(f->progressWindow(), nullptr) << "unloaded after the run";
    }
    EXPECT_TRUE(w.doubles.boxes.shown.empty());
}

TEST_F(Printing, ALongTextIsCutPieceAfterPieceWhateverItsLineEnds)
{
    // Ten thousand lines of mixed breaks: every piece is cut from where the last one ended.
    QString text;
    QStringList expected;
    for (int i = 0; i < 10000; ++i) {
        const QString line = QString::number(i) + (i % 3 ? " Go north, take the key." : times("z", 90));
        text += line + "\r\n";
        if (i % 3)
            expected << line;
        else
            expected << line.left(70) << line.mid(70);
    }
    PrintLayout layout(text);
    QStringList got;
    // nextLine() is asked only while more than a line is left; rest() then gives the last piece,
    // up to 70 characters, with its line breaks still in it.
    while (layout.longerThanALine())
        got << layout.nextLine().toString();
    got << layout.rest().toString();
    // 9999 is divisible by three, so the last line is cut at 70 and leaves 24 characters. With
    // their CR LF they are 26, short enough to go out uncut, break included.
    expected.last() += "\r\n";
    EXPECT_EQ(got, expected);
}

TEST_F(Printing, TheCommandPrintsTheAssembledTextOncePerCopy)
{
    start("Line one\r\nLine two");
    ASSERT_EQ(f->text6(), "\r\nLine one\r\nLine two");
    w.doubles.print.copies = 2;
    printCommand();
    ASSERT_EQ(w.doubles.print.requests.size(), 1u);
    EXPECT_EQ(w.doubles.print.requests[0].copies, 1);
    EXPECT_EQ(w.doubles.print.requests[0].flags, 0x18000Cu);
    const QStringList copy = kHead + QStringList{kIndent + "\r\nLine one\r\nLine two"};
    EXPECT_EQ(printer.documents(), (std::vector<QStringList>{copy, copy}));
    EXPECT_EQ(printer.finishes, 1) << "once, after the last copy";
    EXPECT_EQ(f->progressWindow(), nullptr);
}

TEST_F(Printing, APrinterThatFailsAsTheCommandFinishesSaysWhatFailed)
{
    start();
    w.doubles.print.copies = 2;
    // Both documents end well and the failure comes from finish(), after the last copy. The
    // recorder's failure text is put into the message between fixed words and a full stop.
    printer.failAtFinish = true;
    printer.failure = "the file \"/home/ann/walk.pdf\" could not be written (No space left on device)";
    printCommand();
    EXPECT_EQ(printer.documents().size(), 2u);
    ASSERT_EQ(w.doubles.boxes.shown.size(), 1u);
    EXPECT_EQ(w.doubles.boxes.shown[0].prompt,
              "The text could not be printed: the file \"/home/ann/walk.pdf\" could not be written (No space "
              "left on device).");
    EXPECT_EQ(f->progressWindow(), nullptr);
}

TEST_F(Printing, NothingHappensForAnEmptyTextAndACancelledDialogPrintsNothing)
{
    start();
    f->setText6(QString());
    printCommand();
    EXPECT_TRUE(w.doubles.print.requests.empty());
    EXPECT_EQ(f->progressWindow(), nullptr);

    f->setText6("\r\nSomething");
    w.doubles.print.confirm = false;
    printCommand();
    EXPECT_EQ(w.doubles.print.requests.size(), 1u);
    EXPECT_TRUE(printer.lines.isEmpty());
    EXPECT_TRUE(w.doubles.boxes.shown.empty());
    // The window that holds the dialog component stays loaded, and hidden.
    ASSERT_NE(f->progressWindow(), nullptr);
    EXPECT_FALSE(f->progressWindow()->isVisible());
}

TEST_F(Printing, CancelHidesTheWindowAtOnceAndStopsBeforeTheNextLine)
{
    start();
    // Ten lines of 70 without a space, so nine cuts and a last piece. The pump is called before a
    // cut line is printed: at call 3 the four head lines and two text lines are out, and the gauge
    // shows 20, two tenths of the text.
    f->setText6(times("a", 70 * 10));
    std::vector<int> gauge;
    bool hiddenAtOnce = false;
    int linesAtCancel = 0;
    w.doubles.pump.onCall = [&](int call) {
        Form2* form2 = f->progressWindow();
        ASSERT_TRUE(form2);
        EXPECT_TRUE(form2->isVisible());
        EXPECT_EQ(form2->windowTitle(), "Printing ...");
        EXPECT_EQ(form2->tag(), "");
        gauge.push_back(form2->ui.Gauge1->value());
        if (call == 3) {
            linesAtCancel = int(printer.lines.size());
            clickCancel();
            // Cancel hides the window and sets the tag to Quit inside the click, while the print
            // itself is still waiting for this pump call to return.
            hiddenAtOnce = !form2->isVisible() && form2->tag() == "Quit";
        }
    };
    printCommand();
    EXPECT_TRUE(hiddenAtOnce);
    EXPECT_EQ(linesAtCancel, 4 + 2);
    EXPECT_EQ(printer.lines.size(), qsizetype(linesAtCancel + 1)) << "no line after the stop request";
    EXPECT_EQ(printer.lines.last(), "<abort>");
    EXPECT_TRUE(printer.documents().empty());
    EXPECT_EQ(gauge, (std::vector<int>{0, 10, 20}));
    EXPECT_EQ(f->progressWindow(), nullptr);
}

TEST_F(Printing, WhileTheDocumentIsHandedOverCancelNoLongerAnswers)
{
    start();
    f->setText6(times("a", 200));
    // Both flags start at the value that fails, so the test also fails if the hook is never
    // called.
    bool cancelWasOffered = true;
    bool windowShown = false;
    // Runs as the document is ended: the gauge is at 100, and Cancel must be disabled by now while
    // the window stays up.
    printer.onEndDoc = [&] {
        Form2* form2 = f->progressWindow();
        windowShown = form2 && form2->isVisible() && form2->ui.Gauge1->value() == 100;
        cancelWasOffered = form2 && form2->ui.Command1->isEnabled();
    };
    w.doubles.pump.onCall = [&](int) { EXPECT_TRUE(f->progressWindow()->ui.Command1->isEnabled()); };
    printCommand();
    EXPECT_TRUE(windowShown);
    EXPECT_FALSE(cancelWasOffered);
    EXPECT_EQ(printer.documents().size(), 1u);
}

TEST_F(Printing, ACancelledCopyNeverPrintsAndTheOthersDo)
{
    start();
    const QString text = "\r\n" + times("Take the brass key and go north. ", 12);
    f->setText6(text);
    w.doubles.print.copies = 3;
    int runsShown = 0;
    w.doubles.pump.onCall = [&](int call) {
        Form2* form2 = f->progressWindow();
        // Each run's first pass finds its own window shown with the gauge at 0.
        if (form2 && form2->isVisible() && form2->ui.Gauge1->value() == 0)
            ++runsShown;
        // The call count runs on through the copies, so call 2 falls in the first copy and the
        // other two run undisturbed.
        if (call == 2)
            clickCancel();
    };
    printCommand();

    QStringList copy = kHead;
    PrintLayout layout(text);
    while (layout.longerThanALine())
        copy << kIndent + layout.nextLine().toString();
    copy << kIndent + layout.rest().toString();
    // The second copy's document starts with its own page head, not with the stopped lines.
    EXPECT_EQ(printer.documents(), (std::vector<QStringList>{copy, copy}));
    EXPECT_EQ(printer.lines.count("<abort>"), 1);
    EXPECT_EQ(runsShown, 3) << "a progress window for each copy";
    EXPECT_EQ(f->progressWindow(), nullptr);
}

TEST_F(Printing, AFailingPrinterClosesTheWindowSaysWhatFailedAndStops)
{
    start();
    f->setText6(times("word ", 100));
    const struct {
        const char* what;
        // Counts from the first head line: 2 fails within the head, 6 at the second text line. 0
        // means that no line fails.
        int failAtLine;
        bool failAtEnd;
    } cases[] = {
        {"in the page head", 2, false},
        {"in the loop", 6, false},
        {"at the end of the document", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w.doubles.boxes.shown.clear();
        // Assigning through the reference puts the recorder back to its start state, so lines,
        // counters and failure settings of the row before are gone.
        printer = testing_doubles::RecordingPrinter();
        printer.failAtLine = c.failAtLine;
        printer.failAtEnd = c.failAtEnd;
        printer.failure = "the printer \"Basement\" is out of paper";
        w.doubles.print.copies = 3;
        bool windowGone = false;
        w.doubles.boxes.onShow = [&](const testing_doubles::ShownBox&) {
            windowGone = !f->progressWindow() || !f->progressWindow()->isVisible();
        };
        printCommand();
        ASSERT_EQ(w.doubles.boxes.shown.size(), 1u);
        EXPECT_EQ(w.doubles.boxes.shown[0].prompt,
                  "The text could not be printed: the printer \"Basement\" is out of paper.");
        EXPECT_EQ(w.doubles.boxes.shown[0].type, 0);
        EXPECT_TRUE(windowGone);
        EXPECT_EQ(f->progressWindow(), nullptr);
        EXPECT_TRUE(printer.documents().empty());
        EXPECT_EQ(printer.lines.count("<abort>"), 1) << "one copy tried, its document dropped";
        // 500 characters in lines of 70: seven cut in the loop and the last piece.
        EXPECT_EQ(printer.lineCalls, c.failAtEnd ? 4 + 8 : c.failAtLine) << "no further copy";
        EXPECT_EQ(printer.finishes, 0) << "the command ended with the failure";
    }
}

TEST_F(Printing, ExitWhilePrintingStopsThePrintAndLeavesNoWindow)
{
    start();
    f->setText6(times("a", 70 * 10));
    w.doubles.print.copies = 3;
    w.doubles.pump.onCall = [&](int call) {
        // close() from inside the print loop hides the window but leaves the object, which w still
        // owns, so f stays usable below. This stop also ends the remaining copies, where Cancel
        // ends just the one being printed.
        if (call == 2)
            f->close();
    };
    printCommand();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(printer.lines.size(), 4 + 1 + 1) << "no line after the stop, and no further copy";
    EXPECT_EQ(printer.lines.last(), "<abort>");
    EXPECT_EQ(printer.finishes, 1) << "what was printed before the stop is kept";
    EXPECT_EQ(f->progressWindow(), nullptr);
}

TEST_F(Printing, ASecondPrintCommandWaitsForTheFirst)
{
    start();
    f->setText6(times("a", 70 * 5));
    w.doubles.pump.onCall = [&](int call) {
        // Triggers the command again from within its own pump call. The inner command returns
        // without asking for a dialog and is not made up for later, since one request and one
        // document are all that is recorded.
        if (call == 1)
            printCommand();
    };
    printCommand();
    EXPECT_EQ(w.doubles.print.requests.size(), 1u);
    EXPECT_EQ(printer.documents().size(), 1u);
}

TEST_F(Printing, EachOpeningOfTheMenuThatHoldsPrintTextPreparesTheDialog)
{
    start();
    QMenu* file = f->ui.options;
    ASSERT_TRUE(file->actions().contains(f->ui.print));
    for (int open = 1; open <= 2; ++open) {
        file->popup(QPoint(0, 0));
        QTest::qWait(10);
        file->hide();
        EXPECT_EQ(w.doubles.print.prepared, open);
    }
    EXPECT_TRUE(w.doubles.print.requests.empty()) << "no dialog opens for it";
}

// Qt's print support comes in a module of its own: where it is missing or broken, nothing is
// taken for it, nothing crashes, and the print command says why nothing printed.
TEST_F(Printing, WithoutItsPrintModuleNothingPrintsAndTheMessageSaysWhy)
{
    start();
    QTemporaryDir dir;
    const QString notALibrary = dir.filePath("libtarvolin_print.so");
    {
        QFile file(notALibrary);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The literal is in two parts because a hex escape takes in the hex digits that follow it,
        // and the E of ELF is one. The bytes make a file that begins as a library does and then
        // breaks off.
        file.write("\x7f"
                   "ELF left half-written");
    }
    // None of these paths may be taken for the print module. The last is a library that does load,
    // so a successful load alone cannot decide it.
    const struct {
        const char* what;
        QString path;
    } cases[] = {
        {"not found", QString()},
        {"gone", dir.filePath("gone.so")},
        {"no library", notALibrary},
        {"a folder", dir.path()},
        {"another module", platform::soundModulePath()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::loadPrintModule(c.path), nullptr) << c.what;

    // The dialogs get their module through this function, so one that returns null stands for a
    // module that did not load.
    platform::QtPrintDialogs missing([]() -> const platform::print::Entries* { return nullptr; });
    platform::setPrintDialogs(&missing);
    printCommand();
    ASSERT_EQ(w.doubles.boxes.shown.size(), 1u);
    EXPECT_EQ(
        w.doubles.boxes.shown[0].prompt,
        "The text could not be printed: the print module \"libtarvolin_print.so\" could not be loaded.");
    EXPECT_EQ(f->progressWindow(), nullptr);
    // missing is a local object, so the double is set again before it goes out of scope.
    platform::setPrintDialogs(&w.doubles.print);
}

TEST_F(Printing, TheProgressWindowMakesSenseToAScreenReader)
{
    start();
    f->setText6(times("a", 200));
    w.doubles.pump.onCall = [&](int call) {
        // 200 characters are cut twice, and one look is enough. A failed ASSERT below leaves just
        // this hook, so the print itself runs on.
        if (call != 1)
            return;
        Form2* form2 = f->progressWindow();
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form2);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->text(QAccessible::Name), "Printing ...");
        QAccessibleInterface* cancel = QAccessible::queryAccessibleInterface(form2->ui.Command1);
        ASSERT_TRUE(cancel);
        EXPECT_EQ(cancel->role(), QAccessible::Button);
        EXPECT_EQ(cancel->text(QAccessible::Name), "Cancel");
        EXPECT_TRUE(
            cancel->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        for (QLabel* label : {form2->ui.Label1, form2->ui.Label2}) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(label);
            ASSERT_TRUE(a);
            EXPECT_EQ(a->role(), QAccessible::StaticText);
            EXPECT_EQ(a->text(QAccessible::Name), label->text());
            EXPECT_FALSE(a->text(QAccessible::Description).isEmpty());
        }
    };
    printCommand();
    EXPECT_EQ(w.doubles.pump.calls, 2);
}

// ---- the real Qt printer ---------------------------------------------------------------------

QString pdfText(const QString& path, int page = 0)
{
    // Page 0 reads the whole document; a page above 0 becomes both the first and the last page to
    // read, counted from 1.
    QStringList args;
    if (page > 0)
        args << "-f" << QString::number(page) << "-l" << QString::number(page);
    QProcess p;
    p.start("pdftotext", args << path << "-");
    if (!p.waitForFinished(30000))
        return "<pdftotext did not finish>";
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Finds the count in pdfinfo's "Pages:" line. -1 stands for a tool that did not finish or printed
// no such line, and is below the page counts the tests ask for.
int pdfPages(const QString& path)
{
    QProcess p;
    p.start("pdfinfo", {path});
    if (!p.waitForFinished(30000))
        return -1;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

bool havePoppler()
{
    return !QStandardPaths::findExecutable("pdftotext").isEmpty() &&
           !QStandardPaths::findExecutable("pdfinfo").isEmpty();
}

// Trimming removes the indent and also the form feed that pdftotext puts between pages, so texts
// compare line by line whatever the page breaks.
QStringList nonEmptyLines(const QString& text)
{
    QStringList out;
    for (const QString& line : text.split('\n'))
        if (!line.trimmed().isEmpty())
            out << line.trimmed();
    return out;
}

// Hidden and System are asked for so that temporary files with a leading dot and pipes are listed
// as well.
QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Prints the lines as one document, ends it and finishes the command.
bool printDocument(platform::Printer& printer, const QStringList& lines)
{
    // Stops at the first failure, so lastError() still tells about that step.
    for (const QString& line : lines)
        if (!printer.printLine(line))
            return false;
    return printer.endDoc() && printer.finish();
}

TEST(QtPrinter, ADroppedDocumentLeavesNothingAndPagesBreakByThemselves)
{
    if (!havePoppler())
        GTEST_SKIP() << "pdftotext/pdfinfo not installed (poppler-utils)";
    QTemporaryDir dir;
    const QString path = dir.filePath("out.pdf");
    auto printer = platform::pdfFilePrinter(path);
    ASSERT_TRUE(printer->printLine("Stopped line"));
    printer->abortDoc();
    ASSERT_TRUE(printer->finish());
    EXPECT_FALSE(QFile::exists(path)) << "nothing reached the file";
    QStringList expected;
    for (int i = 1; i <= 300; ++i)
        expected << QString("     Line %1 of the walkthrough").arg(i);
    // The last line holds breaks of its own and comes out as two lines. The 300 before it must
    // spread over more than three pages, though nothing here asks for a page break.
    ASSERT_TRUE(printDocument(*printer, expected + QStringList{"     Last\r\nbroken\r\n"}));
    const QString text = pdfText(path);
    EXPECT_FALSE(text.contains("Stopped"));
    EXPECT_GT(pdfPages(path), 3);
    const QStringList got = nonEmptyLines(text);
    for (QString& line : expected)
        line = line.trimmed();
    expected << "Last"
             << "broken";
    EXPECT_EQ(got, expected);
}

TEST(QtPrinter, EveryDocumentOfACommandGoesIntoOneFileInOrderOnceTheCommandFinishes)
{
    if (!havePoppler())
        GTEST_SKIP() << "pdftotext/pdfinfo not installed (poppler-utils)";
    QTemporaryDir dir;
    const QString path = dir.filePath("copies.pdf");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old printout");
    }
    auto printer = platform::pdfFilePrinter(path);
    QStringList first;
    // 120 lines need more than one page, so the third copy must start on page 3 or later, and the
    // last page must hold that copy alone.
    for (int i = 1; i <= 120; ++i)
        first << QString("First copy, line %1").arg(i);
    for (const QString& line : first)
        ASSERT_TRUE(printer->printLine(line));
    ASSERT_TRUE(printer->endDoc());
    ASSERT_TRUE(printer->printLine("A stopped copy"));
    printer->abortDoc();
    ASSERT_TRUE(printer->printLine("Third copy"));
    ASSERT_TRUE(printer->endDoc());
    EXPECT_EQ(contents(path), "the old printout") << "the old file stays until the command finishes";

    ASSERT_TRUE(printer->finish());
    EXPECT_EQ(filesIn(dir.path()), QStringList{"copies.pdf"}) << "no temporary file is left";
    EXPECT_EQ(nonEmptyLines(pdfText(path)), first + QStringList{"Third copy"});
    // Each document begins a page of its own.
    const int pages = pdfPages(path);
    ASSERT_GT(pages, 2);
    EXPECT_EQ(nonEmptyLines(pdfText(path, pages)), QStringList{"Third copy"});
}

TEST(QtPrinter, AFileThatCannotBeWrittenIsNamedAndAPipeIsNeverOpened)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath("pipe.pdf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The missing folder gives the system's reason, while the pipe and the folder are refused for
    // their kind. Opening a pipe for writing blocks until someone reads it, and nobody does here,
    // so the kind has to be found out beforehand.
    const struct {
        QString path;
        QString error;
    } cases[] = {
        {dir.filePath("no such folder/out.pdf"), "could not be written (No such file or directory)"},
        {pipe, "is not a plain file"},
        {dir.path(), "is not a plain file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        auto printer = platform::pdfFilePrinter(c.path);
        EXPECT_FALSE(printDocument(*printer, {"text"}));
        EXPECT_EQ(printer->lastError(), "the file \"" + c.path + "\" " + c.error);
    }
    EXPECT_EQ(filesIn(dir.path()), QStringList{"pipe.pdf"});
}

// A disk that fills up while the PDF is written: the process may write no more than a few
// kilobytes to any file, as on a full disk.
TEST(QtPrinter, AFullDiskIsToldAndLeavesTheOldFileWhole)
{
    QTemporaryDir dir;
    const struct {
        const char* what;
        bool oldFile;
    } cases[] = {{"a new file", false}, {"replacing a file", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath("full.pdf");
        QFile::remove(path);
        if (c.oldFile) {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("the old printout");
        }
        QStringList lines;
        for (int i = 0; i < 3000; ++i)
            lines << QString("     Line %1 of a long walkthrough that fills the disk").arg(i);
        auto printer = platform::pdfFilePrinter(path);
        // A write beyond the file size limit raises SIGXFSZ, which ends the process by default.
        // With the signal ignored, the write fails with an error that the printer can report.
        const auto oldAction = ::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        // Only the soft limit is lowered, so it can be raised again without special rights.
        small.rlim_cur = 16 * 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // The result is kept and checked after the limit and the signal are restored, since the
        // limit holds for the files of the whole process and not just for the PDF.
        const bool printed = printDocument(*printer, lines);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::signal(SIGXFSZ, oldAction);

        EXPECT_FALSE(printed);
        EXPECT_TRUE(printer->lastError().startsWith("the file \"" + path + "\" could not be written ("))
            << printer->lastError().toStdString();
        if (c.oldFile) {
            EXPECT_EQ(contents(path), "the old printout");
        }
        EXPECT_EQ(filesIn(dir.path()), c.oldFile ? QStringList{"full.pdf"} : QStringList{});
    }
}

// Where pdftotext finds each word on the first page, and the page's width, in points.
struct WordBox {
    QString text;
    double left, right;
};
// Reads pdftotext's -bbox output with two patterns. If the tool gives nothing, the width is 0 and
// the list empty, which the caller's count of four words catches.
std::vector<WordBox> wordBoxes(const QString& path, double& pageWidth)
{
    QProcess p;
    p.start("pdftotext", {"-bbox", "-f", "1", "-l", "1", path, "-"});
    p.waitForFinished(30000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression page(R"re(<page width="([0-9.]+)")re");
    static const QRegularExpression word(
        R"re(<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
    pageWidth = page.match(out).captured(1).toDouble();
    std::vector<WordBox> words;
    for (auto it = word.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        words.push_back({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return words;
}

TEST(QtPrinter, SeventyCharactersAfterTheIndentFitThePaperAndKeepTheirColumns)
{
    if (!havePoppler())
        GTEST_SKIP() << "pdftotext/pdfinfo not installed (poppler-utils)";
    // Points per millimetre, about 2.83, so a margin of 12.7 mm is 36 points.
    const double mm = 72 / 25.4;
    // At ten points a character takes 6 points, so 75 of them need 450. A4 is about 595 points
    // wide: inch margins leave 451, just enough, while 40 mm margins leave about 368, so the face
    // must shrink to less than 5 points a character.
    const struct {
        const char* what;
        QPageSize::PageSizeId paper;
        double margin; // mm, on every side
        bool fullSize; // the face keeps its ten points
    } cases[] = {
        {"Letter, half-inch margins", QPageSize::Letter, 12.7, true},
        {"A4, 10 mm margins", QPageSize::A4, 10, true},
        {"A4, an inch", QPageSize::A4, 25.4, true},
        {"A4, 40 mm margins: a smaller face", QPageSize::A4, 40, false},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath("face.pdf");
        const QPageLayout layout(QPageSize(c.paper), QPageLayout::Portrait,
                                 QMarginsF(c.margin, c.margin, c.margin, c.margin), QPageLayout::Millimeter);
        auto printer = platform::pdfFilePrinter(path, layout);
        // The lines give four words: the run of W, the run of i, ab and yz. The third line is 2 +
        // 66 + 2 = 70 characters, so yz must end in the same column as the run of W.
        ASSERT_TRUE(printDocument(*printer, {kIndent + times("W", 70), kIndent + times("i", 70),
                                             kIndent + "ab" + times(" ", 66) + "yz"}));
        double pageWidth = 0;
        const auto words = wordBoxes(path, pageWidth);
        ASSERT_EQ(words.size(), 4u);
        const WordBox& wide = words[0];
        const WordBox& narrow = words[1];
        const double advance = (wide.right - wide.left) / 70;
        EXPECT_LE(wide.right, pageWidth - c.margin * mm + 0.5) << "the line ends inside the right margin";
        // Spaces have no box of their own, so the left margin is found five advances before the
        // first W.
        EXPECT_NEAR(wide.left - 5 * advance, c.margin * mm, 0.5) << "the indent is five characters";
        // A fixed-width face: every character takes the same room, so columns line up.
        EXPECT_NEAR(narrow.left, wide.left, 0.3);
        EXPECT_NEAR(narrow.right, wide.right, 0.3);
        EXPECT_EQ(words[3].text, "yz");
        EXPECT_NEAR(words[3].right, wide.right, 0.3);
        if (c.fullSize) {
            EXPECT_NEAR(advance, 6.0, 0.1) << "ten points";
        } else {
            EXPECT_LT(advance, 5.0);
        }
    }
}

// ---- through the real print dialog -----------------------------------------------------------

// Answers the next print dialog: `answer` gets it once it shows, and accepts or rejects it.
// Whatever happens, no dialog outlives ten seconds.
class DialogAnswer {
public:
    // Make it before the print command: the dialog blocks in an event loop of its own, and these
    // timers run in there.
    explicit DialogAnswer(std::function<void(QDialog&)> answer) : m_answer(std::move(answer))
    {
        m_poll.setInterval(20);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // The filename box marks the print dialog, so another modal dialog is passed over
            // until that one shows.
            if (!dialog || !dialog->findChild<QLineEdit*>("filename"))
                return;
            // Stopped before the answer, which may open further dialogs and let events in;
            // otherwise the poll could answer twice.
            m_poll.stop();
            m_seen = true;
            m_answer(*dialog);
        });
        m_poll.start();
        m_limit.setSingleShot(true);
        QObject::connect(&m_limit, &QTimer::timeout, [] {
            // Rejects the modal dialogs from the innermost outwards, so a nested one does not keep
            // the print dialog open.
            while (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                d->reject();
        });
        m_limit.start(10000);
    }
    bool seen() const { return m_seen; }

private:
    std::function<void(QDialog&)> m_answer;
    QTimer m_poll;
    QTimer m_limit;
    bool m_seen = false;
};

// The dialog's printer whose name holds `name` is chosen; false when it lists none.
bool choosePrinter(QDialog& dialog, const QString& name)
{
    auto* printers = dialog.findChild<QComboBox*>("printers");
    for (int i = 0; printers && i < printers->count(); ++i)
        if (printers->itemText(i).contains(name)) {
            printers->setCurrentIndex(i);
            return true;
        }
    return false;
}

// The file name goes with the PDF entry, so that entry is chosen first. A failed ASSERT leaves
// just this function, and the dialog then runs on.
void toFile(QDialog& dialog, const QString& path)
{
    ASSERT_TRUE(choosePrinter(dialog, "PDF"));
    dialog.findChild<QLineEdit*>("filename")->setText(path);
}

void clickPrint(QDialog& dialog)
{
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

// The print command through the real print dialog and the real printer: the dialog is accepted
// by a timer with a PDF file named, and the file is read back.
TEST_F(Printing, EndToEndThroughTheQtPrintDialogToAPdfFile)
{
    if (!havePoppler())
        GTEST_SKIP() << "pdftotext/pdfinfo not installed (poppler-utils)";
    // The byte e9 is é in Latin-1 and not valid UTF-8 here, so the last check also shows how the
    // CD's text is decoded.
    start("First line of the overview.\r\n" + times("The key opens the north door. ", 6).toLatin1() +
          "\r\nCaf\xe9 at the end.");
    platform::setPrintDialogs(nullptr); // the Qt service, not the double
    QTemporaryDir dir;
    const QString path = dir.filePath("printed.pdf");
    // Each field starts at a value that fails its check, so a widget missing from the dialog fails
    // the test too.
    struct Seen {
        int copies = -1;
        bool pdfOffered = false;
        bool selectionOffered = true;
        bool collateOffered = true;
    } seen;
    DialogAnswer answer([&](QDialog& dialog) {
        if (auto* copies = dialog.findChild<QSpinBox*>("copies"))
            seen.copies = copies->value();
        seen.pdfOffered = choosePrinter(dialog, "PDF");
        if (auto* selection = dialog.findChild<QRadioButton*>("printSelection"))
            seen.selectionOffered = !selection->isHidden();
        if (auto* collate = dialog.findChild<QWidget*>("collate"))
            seen.collateOffered = !collate->isHidden();
        toFile(dialog, path);
        clickPrint(dialog);
    });
    printCommand();
    ASSERT_TRUE(answer.seen());
    EXPECT_EQ(seen.copies, 1);
    EXPECT_TRUE(seen.pdfOffered);
    EXPECT_FALSE(seen.selectionOffered);
    EXPECT_FALSE(seen.collateOffered);
    EXPECT_TRUE(w.doubles.boxes.shown.empty());
    EXPECT_EQ(f->progressWindow(), nullptr);

    ASSERT_TRUE(QFile::exists(path));
    QStringList expected;
    PrintLayout layout(f->text6());
    while (layout.longerThanALine())
        expected << layout.nextLine().toString().trimmed();
    // The last piece can hold several lines, so it is split where the printer breaks them. Blank
    // ones go, as nonEmptyLines drops them from the PDF's side.
    for (const QString& line : layout.rest().toString().split("\r\n"))
        expected << line.trimmed();
    expected.removeAll(QString());
    EXPECT_EQ(nonEmptyLines(pdfText(path)), expected);
    EXPECT_EQ(expected.last(), QString::fromUtf8("Café at the end."));
}

TEST_F(Printing, APipeNamedInTheDialogIsRefusedBeforeAnythingOpensIt)
{
    start();
    platform::setPrintDialogs(nullptr);
    QTemporaryDir dir;
    const QString pipe = dir.filePath("pipe.pdf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Were the pipe opened for writing after all, this reader keeps the test from waiting for
    // ever; what it would read shows the fault.
    const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    bool stillOpen = false;
    DialogAnswer answer([&](QDialog& dialog) {
        toFile(dialog, pipe);
        // A refused name leaves the dialog open, so the click returns and the dialog can be looked
        // at. It is then rejected to let the command return.
        clickPrint(dialog);
        stillOpen = dialog.isVisible();
        dialog.reject();
    });
    printCommand();
    ASSERT_TRUE(answer.seen());
    EXPECT_TRUE(stillOpen) << "the dialog waits for another name";
    ASSERT_EQ(w.doubles.boxes.shown.size(), 1u);
    EXPECT_EQ(w.doubles.boxes.shown[0].prompt,
              pipe + " is not a plain file.\r\nPlease choose a different file name.");
    char byte = 0;
    // The reader does not block: read gives 0 when no writer has the pipe open and -1 when one has
    // but wrote nothing. A written byte would give 1.
    EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing was written to the pipe";
    ::close(reader);
}

// The output file box completes names from the folder typed so far, each shown with an icon;
// a folder's differs from a file's, and every kind of file has the same one, so that no kind
// sends Qt through the icon theme while the list comes in.
TEST_F(Printing, TheOutputFileBoxCompletesNamesWithAFolderAndAFileIcon)
{
    start();
    platform::setPrintDialogs(nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("previews"));
    for (const char* name : {"printed.pdf", "program.txt", "other.png"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Maps a completed name to its icon's cache key, which is equal for copies of the same QIcon.
    std::map<QString, qint64> icons;
    DialogAnswer answer([&](QDialog& dialog) {
        ASSERT_TRUE(choosePrinter(dialog, "PDF"));
        auto* box = dialog.findChild<QLineEdit*>("filename");
        QCompleter* completer = box->completer();
        ASSERT_NE(completer, nullptr);
        box->clear();
        // Typed and not set with setText(), because a line edit's completer answers to key input.
        // The prefix fits previews, printed.pdf and program.txt, but not other.png.
        QTest::keyClicks(box, dir.filePath("pr"));
        // The folder is listed on a thread of the model's; the completions follow it.
        QElapsedTimer waited;
        waited.start();
        auto* folders = qobject_cast<QFileSystemModel*>(completer->model());
        ASSERT_NE(folders, nullptr);
        while (completer->completionCount() < 3 && waited.elapsed() < 5000) {
            if (folders->canFetchMore(folders->index(dir.path())))
                folders->fetchMore(folders->index(dir.path()));
            QTest::qWait(20);
            // Clearing the prefix and setting it again makes the completer match against the names
            // that have come in since.
            completer->setCompletionPrefix(QString());
            completer->setCompletionPrefix(dir.filePath("pr"));
        }
        for (int i = 0; i < completer->completionCount(); ++i) {
            const QModelIndex entry = completer->completionModel()->index(i, 0);
            icons[entry.data().toString()] = entry.data(Qt::DecorationRole).value<QIcon>().cacheKey();
        }
        dialog.reject();
    });
    printCommand();
    ASSERT_TRUE(answer.seen());
    ASSERT_EQ(icons.size(), 3u) << "the names under the folder that begin as typed";
    ASSERT_TRUE(icons.count("previews") && icons.count("printed.pdf") && icons.count("program.txt"));
    EXPECT_EQ(icons["printed.pdf"], icons["program.txt"]);
    EXPECT_NE(icons["previews"], icons["printed.pdf"]);
}

// A CUPS server of the test's own: configuration, spool, log and socket in a folder of this
// process, started and stopped by the test. Nothing here talks to the machine's printers:
// CUPS_SERVER names this socket before anything reads it, whether a server runs there or not.
class PrintServer {
public:
    static QString folder()
    {
        static const QString path = QDir::tempPath() + "/tarvolin-cups-" + QString::number(::getpid());
        return path;
    }
    static QString socket() { return folder() + "/cups.sock"; }
    static QString ppd() { return "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd"; }
    // Returns the reason to skip, or an empty text when the tools and the PPD are there. The
    // folders are given because cupsd and lpadmin often lie in sbin folders outside a user's PATH.
    static QString missing()
    {
        for (const char* tool : {"cupsd", "lpadmin", "lpstat", "cupsreject"})
            if (QStandardPaths::findExecutable(tool, {"/usr/sbin", "/usr/bin", "/sbin"}).isEmpty())
                return QString(tool) + " is not installed (cups-daemon, cups-client)";
        if (!QFile::exists(ppd()))
            return ppd() + " is not installed (cups-filters)";
        return {};
    }

    ~PrintServer()
    {
        stop();
        QDir(folder()).removeRecursively();
    }

    // Started with one queue, the default, whose output goes to output(queue).
    bool start(const QString& queue)
    {
        // Removes what an earlier test of the same process may have left, since the spool and
        // output files in here are counted and read.
        QDir(folder()).removeRecursively();
        for (const char* sub : {"conf", "log", "out", "tmp"})
            if (!QDir().mkpath(folder() + "/" + sub))
                return fail("cannot make " + folder());
        // Run as root, cupsd hands the jobs to its filters as the user lp, who must reach them.
        ::chmod(QFile::encodeName(folder()).constData(), 0755);
        ::chmod(QFile::encodeName(folder() + "/tmp").constData(), 01777);
        // Listens on the socket alone, so no network port is opened. The policy allows everyone,
        // so lpadmin and cupsreject need no password; PreserveJobFiles keeps the documents that
        // jobDocuments() reads, and abort-job drops a failed job instead of stopping the queue.
        write("conf/cupsd.conf",
              "Listen " + socket() +
                  "\n"
                  "Browsing No\nWebInterface No\nLogLevel info\nErrorPolicy abort-job\nPreserveJobFiles Yes\n"
                  "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n"
                  "</Policy>\n");
        // A line of the file per line here.
        // clang-format off
        write("conf/cups-files.conf", "FileDevice Yes\nServerRoot " + folder() + "/conf\n"
              "RequestRoot " + folder() + "/spool\nCacheDir " + folder() + "/cache\n"
              "StateDir " + folder() + "/state\nTempDir " + folder() + "/tmp\n"
              "AccessLog " + folder() + "/log/access_log\nErrorLog " + folder() + "/log/error_log\n"
              "PageLog " + folder() + "/log/page_log\n");
        // clang-format on
        m_cupsd.setProgram(QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/sbin"}));
        // -f keeps cupsd in the foreground, so it stays a child process that stop() can end.
        m_cupsd.setArguments(
            {"-f", "-c", folder() + "/conf/cupsd.conf", "-s", folder() + "/conf/cups-files.conf"});
        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        m_cupsd.start();
        if (!m_cupsd.waitForStarted(5000))
            return fail("cupsd did not start");
        QElapsedTimer waited;
        waited.start();
        // A started process may not answer yet, so lpstat is asked until the scheduler reports
        // that it runs. The wait ends after ten seconds, or sooner if cupsd has ended.
        while (!tool("lpstat", {"-r"}).startsWith("scheduler is running")) {
            if (waited.elapsed() > 10000 || m_cupsd.state() != QProcess::Running)
                return fail("cupsd does not answer: " + QString::fromUtf8(m_cupsd.readAll()));
            QThread::msleep(50);
        }
        tool("lpadmin", {"-p", queue, "-v", "file://" + output(queue), "-P", ppd(), "-E"});
        tool("lpadmin", {"-d", queue});
        // tool() gives output and no exit status, so the set-up is checked by asking for the
        // default queue back.
        if (!tool("lpstat", {"-d"}).contains(queue))
            return fail("the queue " + queue + " could not be set up: " + m_lastOutput);
        return true;
    }

    // May be called twice: a test stops the server in the middle of a print and the destructor
    // calls this again, which then returns at the first check.
    void stop()
    {
        if (m_cupsd.state() == QProcess::NotRunning)
            return;
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(5000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(5000);
        }
    }

    QString output(const QString& queue) const { return folder() + "/out/" + queue + ".pdf"; }
    QString why() const { return m_why; }

    // A CUPS command-line tool's output, its error output after it.
    QString tool(const QString& name, const QStringList& args)
    {
        // The tools inherit CUPS_SERVER from this process, so they reach the test's own server.
        // Their error output is merged in for the failure messages.
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStandardPaths::findExecutable(name, {"/usr/sbin", "/usr/bin", "/sbin"}), args);
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished();
        }
        m_lastOutput = QString::fromUtf8(p.readAll());
        return m_lastOutput;
    }

    // The queue's jobs that are done; waits until `count` are or ten seconds have passed.
    QStringList completedJobs(const QString& queue, int count)
    {
        QStringList jobs;
        QElapsedTimer waited;
        waited.start();
        do {
            jobs = nonEmptyLines(tool("lpstat", {"-W", "completed", "-o", queue}));
            // One job may be done while another is still in the queue, so the list of open jobs
            // must be empty as well. After ten seconds the jobs found so far are returned, and the
            // caller's count decides.
            if (jobs.size() >= count && nonEmptyLines(tool("lpstat", {"-o", queue})).isEmpty())
                break;
            QThread::msleep(100);
        } while (waited.elapsed() < 10000);
        return jobs;
    }

    // The documents the jobs were given, as the server keeps them, in job order.
    QStringList jobDocuments() const
    {
        QStringList out;
        // CUPS numbers its document files with leading zeros, so sorting by name gives job order.
        for (const QString& name : QDir(folder() + "/spool").entryList({"d*"}, QDir::Files, QDir::Name))
            out << folder() + "/spool/" + name;
        return out;
    }

private:
    bool fail(const QString& why)
    {
        m_why = why;
        return false;
    }
    void write(const QString& name, const QString& text)
    {
        QFile file(folder() + "/" + name);
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
    }

    QProcess m_cupsd;
    QString m_why;
    QString m_lastOutput;
};

// Runs while the program's globals are set up, before main() and so before a test can make a CUPS
// call that reads another value. It holds for the tests without a server too.
const bool kOnlyThePrivatePrintServer = [] {
    qputenv("CUPS_SERVER", QFile::encodeName(PrintServer::socket()));
    return true;
}();

struct PrintingThroughCups : Printing {
    PrintServer server;
    const QString queue = "Office";

    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so f is used only when the server is
        // up and start() has run.
        if (const QString missing = PrintServer::missing(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        if (!havePoppler())
            GTEST_SKIP() << "pdftotext/pdfinfo not installed (poppler-utils)";
        ASSERT_TRUE(server.start(queue)) << server.why().toStdString();
        start();
        platform::setPrintDialogs(nullptr);
    }
};

TEST_F(PrintingThroughCups, TwoCopiesAreTwoJobsThatBothComplete)
{
    f->setText6("\r\nThe brass key opens the north door.\r\nBeware of the comet.");
    int copiesOffered = 0;
    DialogAnswer answer([&](QDialog& dialog) {
        copiesOffered = dialog.findChild<QSpinBox*>("copies")->value();
        ASSERT_TRUE(choosePrinter(dialog, queue));
        dialog.findChild<QSpinBox*>("copies")->setValue(2);
        clickPrint(dialog);
    });
    printCommand();
    ASSERT_TRUE(answer.seen());
    EXPECT_EQ(copiesOffered, 1);
    EXPECT_TRUE(w.doubles.boxes.shown.empty());
    // Two jobs in the queue: the second copy is a job of its own and not a copy count on the
    // first.
    EXPECT_EQ(server.completedJobs(queue, 2).size(), 2);
    const QStringList expected = {"The brass key opens the north door.", "Beware of the comet."};
    const QStringList documents = server.jobDocuments();
    ASSERT_EQ(documents.size(), 2);
    for (const QString& document : documents)
        EXPECT_EQ(nonEmptyLines(pdfText(document)), expected) << document.toStdString();
    // What came out of the queue: the last job's output.
    EXPECT_EQ(nonEmptyLines(pdfText(server.output(queue))), expected);
}

TEST_F(PrintingThroughCups, AJobThePrintServerDoesNotTakeIsTold)
{
    f->setText6(times("The brass key opens the north door. ", 10));
    // The order matters: the second case stops the server for good, so the rejecting queue has to
    // come first.
    const struct {
        const char* what;
        std::function<void()> refuse;
        QString message;
    } cases[] = {
        {"a queue that rejects jobs", [&] { server.tool("cupsreject", {queue}); },
         "The text could not be printed: the printer \"Office\" did not take the job "
         "(Destination \"Office\" is not accepting jobs)."},
        {"a server that is gone", [&] { server.stop(); },
         "The text could not be printed: the print server \"" + PrintServer::socket() +
             "\" could not be reached."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w.doubles.boxes.shown.clear();
        DialogAnswer answer([&](QDialog& dialog) {
            ASSERT_TRUE(choosePrinter(dialog, queue));
            dialog.findChild<QSpinBox*>("copies")->setValue(2);
            clickPrint(dialog);
        });
        // While the first copy prints.
        w.doubles.pump.onCall = [&](int call) {
            if (call == 1)
                c.refuse();
        };
        // The hook's call == 1 counts from here, so the refusal falls in the first copy, after the
        // dialog has been accepted, and shows when the job is handed over.
        w.doubles.pump.calls = 0;
        printCommand();
        ASSERT_TRUE(answer.seen());
        ASSERT_EQ(w.doubles.boxes.shown.size(), 1u) << "one message, and no second copy";
        EXPECT_EQ(w.doubles.boxes.shown[0].prompt, c.message);
        EXPECT_EQ(f->progressWindow(), nullptr);
    }
    // The spool folder is still there after stop(), so an empty list means that no job was taken
    // in either case.
    EXPECT_TRUE(server.jobDocuments().isEmpty());
}

// The dialog's printer, made on a warm-up's thread.
struct PrintersMadeAhead : PrintingThroughCups {
    // Prints Text6 on the printer the dialog offers, and says which it was.
    void printAsOffered(QString& offered)
    {
        // offered is an out parameter because ASSERT needs a function that returns void. Callers
        // wrap the call in ASSERT_NO_FATAL_FAILURE so that a failure in here ends them too.
        DialogAnswer answer([&](QDialog& dialog) {
            offered = dialog.findChild<QComboBox*>("printers")->currentText();
            clickPrint(dialog);
        });
        printCommand();
        ASSERT_TRUE(answer.seen());
    }
};

TEST_F(PrintersMadeAhead, AreTheDefaultQueuesAndTakenOnce)
{
    // The warm-up object must exist before printSoon(): a request made without one prepares
    // nothing, as a test below shows.
    platform::PrintWarmUp warmUp;
    platform::printSoon();
    warmUp.wait();
    const std::unique_ptr<QPrinter> prepared = platform::takePreparedPrinter();
    ASSERT_NE(prepared, nullptr);
    EXPECT_EQ(prepared->printerName(), queue);
    EXPECT_EQ(prepared->outputFormat(), QPrinter::NativeFormat);
    EXPECT_EQ(platform::takePreparedPrinter(), nullptr);
}

TEST_F(PrintersMadeAhead, TheDialogPrintsThroughOne)
{
    f->setText6("\r\nThe brass key opens the north door.");
    platform::PrintWarmUp warmUp;
    platform::printSoon();
    warmUp.wait();
    QString offered;
    ASSERT_NO_FATAL_FAILURE(printAsOffered(offered));
    EXPECT_EQ(offered, queue);
    EXPECT_TRUE(w.doubles.boxes.shown.empty());
    EXPECT_EQ(server.completedJobs(queue, 1).size(), 1);
    EXPECT_EQ(nonEmptyLines(pdfText(server.output(queue))),
              QStringList{"The brass key opens the north door."});
    EXPECT_EQ(platform::takePreparedPrinter(), nullptr) << "the dialog took it";
}

TEST_F(PrintersMadeAhead, OneMadeForADefaultThatChangedSinceIsDropped)
{
    const QString hall = "Hall";
    server.tool("lpadmin",
                {"-p", hall, "-v", "file://" + server.output(hall), "-P", PrintServer::ppd(), "-E"});
    platform::PrintWarmUp warmUp;
    platform::printSoon();
    warmUp.wait();
    // The printer was made while Office was the default. Now that Hall has taken over, the dialog
    // must offer Hall; printing through the prepared one would send the text to the old queue.
    server.tool("lpadmin", {"-d", hall});
    ASSERT_TRUE(server.tool("lpstat", {"-d"}).contains(hall));
    f->setText6("\r\nThe hall door is locked.");
    QString offered;
    ASSERT_NO_FATAL_FAILURE(printAsOffered(offered));
    EXPECT_EQ(offered, hall);
    EXPECT_EQ(server.completedJobs(hall, 1).size(), 1);
    EXPECT_EQ(nonEmptyLines(pdfText(server.output(hall))), QStringList{"The hall door is locked."});
}

TEST_F(PrintersMadeAhead, AreMadeOnlyOnceAPrintMayComeAndWaitedForAsTheDialogOpens)
{
    platform::printSoon();
    EXPECT_EQ(platform::takePreparedPrinter(), nullptr) << "before the program's warm-ups may run";
    platform::PrintWarmUp warmUp;
    EXPECT_EQ(platform::takePreparedPrinter(), nullptr) << "before a print may come";
    for (int dialog = 1; dialog <= 2; ++dialog) {
        platform::printSoon();
        platform::printSoon();
        // No wait() here: taking the printer waits for the one being made. Two requests give one
        // printer, since the second take returns nothing, and the next round shows that a new
        // request makes another.
        const std::unique_ptr<QPrinter> prepared = platform::takePreparedPrinter();
        ASSERT_NE(prepared, nullptr) << "the dialog waits for the printer under way";
        EXPECT_EQ(prepared->printerName(), queue);
        EXPECT_EQ(platform::takePreparedPrinter(), nullptr);
    }
}

TEST_F(PrintingThroughCups, TheDialogOffersOnlyWhatThePrintoutHonours)
{
    QString text = "\r\n";
    // 160 lines need at least two pages, so two copies give the four or more pages asserted below
    // and the reversed order can be seen.
    for (int i = 1; i <= 160; ++i)
        text += QString("Step %1 of the walkthrough.\r\n").arg(i);
    f->setText6(text);
    QTemporaryDir dir;
    const QString path = dir.filePath("reversed.pdf");
    struct Offer {
        QStringList shown; // of the range, copies and order choices
        bool jobOptions = false; // the properties' Job Options tab
    };
    std::map<QString, Offer> offers;
    const auto look = [&](QDialog& dialog, const QString& printer) {
        Offer& offer = offers[printer];
        for (const char* name : {"printAll", "printRange", "from", "to", "pagesRadioButton", "pagesLineEdit",
                                 "pageSetCombo", "copies", "reverse"})
            if (auto* part = dialog.findChild<QWidget*>(name); part && part->isVisibleTo(&dialog))
                offer.shown << name;
        // Set before the click, because the properties dialog blocks inside click(). That call
        // returns once the dialog is rejected here, so the references captured from look() are
        // still alive.
        QTimer::singleShot(50, [&] {
            auto* properties = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!properties || properties == &dialog)
                return;
            // The tab is found by its class name, because the class is internal to Qt and cannot
            // be named in a cast.
            if (auto* tabs = properties->findChild<QTabWidget*>("tabs"))
                for (int i = 0; i < tabs->count(); ++i)
                    if (tabs->widget(i)->inherits("QCupsJobWidget"))
                        offer.jobOptions = tabs->isTabVisible(i);
            properties->reject();
        });
        dialog.findChild<QPushButton*>("properties")->click();
    };
    DialogAnswer answer([&](QDialog& dialog) {
        for (auto* button : dialog.findChildren<QPushButton*>())
            if (button->text().contains("Options"))
                button->click(); // the choices below the printer
        ASSERT_TRUE(choosePrinter(dialog, queue));
        look(dialog, queue);
        toFile(dialog, path);
        look(dialog, "PDF");
        dialog.findChild<QSpinBox*>("copies")->setValue(2);
        dialog.findChild<QCheckBox*>("reverse")->setChecked(true);
        clickPrint(dialog);
    });
    printCommand();
    ASSERT_TRUE(answer.seen());
    EXPECT_EQ(offers[queue].shown, (QStringList{"pageSetCombo", "copies", "reverse"}));
    EXPECT_TRUE(offers[queue].jobOptions) << "the print server honours them";
    EXPECT_EQ(offers["PDF"].shown, (QStringList{"pageSetCombo", "copies", "reverse"}));
    EXPECT_FALSE(offers["PDF"].jobOptions) << "a file has no job to schedule";
    EXPECT_TRUE(w.doubles.boxes.shown.empty());

    // Reverse: each copy's pages from its last to its first, the copies in order.
    const int pages = pdfPages(path);
    ASSERT_GE(pages, 4);
    // Two copies of equal length give an even count. firstLines keeps the top line of each page,
    // so its two halves can be compared.
    ASSERT_EQ(pages % 2, 0);
    QStringList firstLines;
    for (int page = 1; page <= pages; ++page)
        firstLines << nonEmptyLines(pdfText(path, page)).value(0);
    const QStringList copy = firstLines.mid(0, pages / 2);
    EXPECT_EQ(firstLines.mid(pages / 2), copy);
    EXPECT_EQ(copy.last(), "Step 1 of the walkthrough.");
    // The pages of a copy must count down. The step number is the second word of a page's top
    // line, 12 in "Step 12 of the walkthrough."
    for (int i = 1; i < copy.size(); ++i)
        EXPECT_GT(copy[i - 1].section(' ', 1, 1).toInt(), copy[i].section(' ', 1, 1).toInt());
}

} // namespace
