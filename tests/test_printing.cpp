#include "ui/gauge.h"
#include "main/print_layout.h"
#include "platform/printing.h"
#include "support/main_harness.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

using testing_support::Game;
using testing_support::MainWindow;

namespace {

const QString kIndent = "     ";
const QStringList kHead = {"", "", kIndent, ""};

QString times(const char* piece, int n) { return QString(piece).repeated(n); }

// One game whose overview the loader assembles into Text6.
struct Printing : ::testing::Test {
    MainWindow w;
    Form1* f = nullptr;
    testing_doubles::RecordingPrinter& printer = w.doubles.print.recorder;

    void start(const QByteArray& overview = "A short overview.")
    {
        w.disk.writeConfig();
        w.disk.writeCatalogue({Game{.title = "Printed Game", .overview = "printed"}});
        w.disk.writeCdFile("overview/printed.txt", overview);
        f = &w.start();
    }
    void printCommand() { f->ui.print->trigger(); }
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
    const struct {
        const char* what;
        QString text;
        QStringList lines;  // the printed lines after the page head, without the indent
    } cases[] = {
        {"70 or fewer, with line breaks: one line", "Go north.\r\nTake the key.\r\n",
         {"Go north.\r\nTake the key.\r\n"}},
        {"exactly 70 with a space: one line", times("abcd ", 14), {times("abcd ", 14)}},
        {"71 without a space: a hard cut", times("a", 71), {times("a", 70), "a"}},
        {"the only space in column 1: a hard cut", " " + times("b", 80),
         {" " + times("b", 69), times("b", 11)}},
        {"a carriage return at 70 ends a line of 69", times("c", 69) + "\r\n" + times("d", 10),
         {times("c", 69), times("d", 10)}},
        {"a carriage return at 71 is word-wrapped first", times("e", 70) + "\r\n" + times("f", 10),
         {times("e", 70), "\r\n" + times("f", 10)}},
        {"a carriage return takes the character after it, whatever it is",
         times("g", 10) + "\r" + times("h", 70), {times("g", 10), times("h", 69)}},
        {"a long paragraph wraps after the last space at or before 70", times("abcdefg ", 20),
         {times("abcdefg ", 8), times("abcdefg ", 8), times("abcdefg ", 4)}},
        {"a loader text begins with one more line of five spaces", "\r\n" + times("x", 80),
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
    while (layout.longerThanALine())
        got << layout.nextLine().toString();
    got << layout.rest().toString();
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
    bool cancelWasOffered = true;
    bool windowShown = false;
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
    }
}

TEST_F(Printing, ExitWhilePrintingStopsThePrintAndLeavesNoWindow)
{
    start();
    f->setText6(times("a", 70 * 10));
    w.doubles.print.copies = 3;
    w.doubles.pump.onCall = [&](int call) {
        if (call == 2)
            f->close();
    };
    printCommand();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(printer.lines.size(), 4 + 1 + 1) << "no line after the stop, and no further copy";
    EXPECT_EQ(printer.lines.last(), "<abort>");
    EXPECT_EQ(f->progressWindow(), nullptr);
}

TEST_F(Printing, ASecondPrintCommandWaitsForTheFirst)
{
    start();
    f->setText6(times("a", 70 * 5));
    w.doubles.pump.onCall = [&](int call) {
        if (call == 1)
            printCommand();
    };
    printCommand();
    EXPECT_EQ(w.doubles.print.requests.size(), 1u);
    EXPECT_EQ(printer.documents().size(), 1u);
}

TEST_F(Printing, TheProgressWindowMakesSenseToAScreenReader)
{
    start();
    f->setText6(times("a", 200));
    w.doubles.pump.onCall = [&](int call) {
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
        EXPECT_TRUE(cancel->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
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

QString pdfText(const QString& path)
{
    QProcess p;
    p.start("pdftotext", {path, "-"});
    if (!p.waitForFinished(30000))
        return "<pdftotext did not finish>";
    return QString::fromUtf8(p.readAllStandardOutput());
}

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

QStringList nonEmptyLines(const QString& text)
{
    QStringList out;
    for (const QString& line : text.split('\n'))
        if (!line.trimmed().isEmpty())
            out << line.trimmed();
    return out;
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
    EXPECT_FALSE(QFile::exists(path)) << "nothing reached the file";
    QStringList expected;
    for (int i = 1; i <= 300; ++i) {
        expected << QString("     Line %1 of the walkthrough").arg(i);
        ASSERT_TRUE(printer->printLine(expected.last()));
    }
    ASSERT_TRUE(printer->printLine("     Last\r\nbroken\r\n"));
    ASSERT_TRUE(printer->endDoc());
    const QString text = pdfText(path);
    EXPECT_FALSE(text.contains("Stopped"));
    EXPECT_GT(pdfPages(path), 3);
    const QStringList got = nonEmptyLines(text);
    for (QString& line : expected)
        line = line.trimmed();
    expected << "Last" << "broken";
    EXPECT_EQ(got, expected);
}

TEST(QtPrinter, AFileThatCannotBeWrittenIsNamedAndAPipeIsNeverOpened)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath("pipe.pdf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct {
        QString path;
        QString error;
    } cases[] = {
        {dir.filePath("no such folder/out.pdf"), "could not be written"},
        {pipe, "is not a plain file"},
        {dir.path(), "is not a plain file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        auto printer = platform::pdfFilePrinter(c.path);
        ASSERT_TRUE(printer->printLine("text"));
        EXPECT_FALSE(printer->endDoc());
        EXPECT_EQ(printer->lastError(), "the file \"" + c.path + "\" " + c.error);
    }
}

// The print command through the real print dialog and the real printer: the dialog is accepted
// by a timer with a PDF file named, and the file is read back.
TEST_F(Printing, EndToEndThroughTheQtPrintDialogToAPdfFile)
{
    if (!havePoppler())
        GTEST_SKIP() << "pdftotext/pdfinfo not installed (poppler-utils)";
    start("First line of the overview.\r\n" + times("The key opens the north door. ", 6).toLatin1() +
          "\r\nCaf\xe9 at the end.");
    platform::setPrintDialogs(nullptr);  // the Qt service, not the double
    QTemporaryDir dir;
    const QString path = dir.filePath("printed.pdf");
    struct Seen {
        bool dialog = false;
        int copies = -1;
        bool pdfOffered = false;
        bool selectionOffered = true;
        bool collateOffered = true;
    } seen;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->findChild<QLineEdit*>("filename"))
            return;
        poll.stop();
        seen.dialog = true;
        if (auto* copies = dialog->findChild<QSpinBox*>("copies"))
            seen.copies = copies->value();
        if (auto* printers = dialog->findChild<QComboBox*>("printers")) {
            for (int i = 0; i < printers->count(); ++i)
                if (printers->itemText(i).contains("PDF")) {
                    seen.pdfOffered = true;
                    printers->setCurrentIndex(i);
                }
        }
        if (auto* selection = dialog->findChild<QRadioButton*>("printSelection"))
            seen.selectionOffered = !selection->isHidden();
        if (auto* collate = dialog->findChild<QWidget*>("collate"))
            seen.collateOffered = !collate->isHidden();
        dialog->findChild<QLineEdit*>("filename")->setText(path);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    poll.start();
    // Whatever happens, no dialog outlives ten seconds.
    QTimer::singleShot(10000, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            if (auto* d = qobject_cast<QDialog*>(modal))
                d->reject();
    });
    printCommand();
    poll.stop();
    ASSERT_TRUE(seen.dialog);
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
    for (const QString& line : layout.rest().toString().split("\r\n"))
        expected << line.trimmed();
    expected.removeAll(QString());
    EXPECT_EQ(nonEmptyLines(pdfText(path)), expected);
    EXPECT_EQ(expected.last(), QString::fromUtf8("Café at the end."));
}

} // namespace
