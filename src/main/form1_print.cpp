// The print command and PrintText: the shown text in lines of at most 70 characters, each after
// five spaces, with the progress window's gauge and its Cancel button.
#include "main/form1.h"

#include "main/print_layout.h"
#include "platform/event_pump.h"
#include "platform/message_box.h"
#include "platform/printing.h"
#include "ui/common_dialog.h"
#include "ui/gauge.h"

#include <QAction>
#include <QMenu>
#include <QScopedValueRollback>

namespace {

const QString kIndent = QStringLiteral("     ");
constexpr int kIndentWidth = 5;
// The printer sizes its face for the indent and a full line.
static_assert(PrintLayout::kLineWidth + kIndentWidth == platform::kPrintColumns);

} // namespace

void Form1::connectPrint()
{
    connect(ui.print, &QAction::triggered, this, &Form1::print_Click);
    // Print Text is reached through this menu only: its opening is the first sign of a print.
    connect(ui.options, &QMenu::aboutToShow, this, [] { platform::printDialogs().prepare(); });
}

Form2* Form1::loadForm2()
{
    if (!m_form2)
        m_form2 = new Form2(this);
    return m_form2;
}

void Form1::unloadForm2() { delete m_form2.data(); }

void Form1::print_Click()
{
    // A second print command from the menu while one prints would share its window and printer.
    if (ui.Text6->textLength() == 0 || m_printing)
        return;
    const QScopedValueRollback printing(m_printing, true);
    CommonDialog* dialog = loadForm2()->ui.CMDialog1;
    dialog->setCancelError(true);
    dialog->setCopies(1);
    dialog->setFlags(platform::PD_NOSELECTION | platform::PD_NOPAGENUMS | platform::PD_DISABLEPRINTTOFILE |
                     platform::PD_HIDEPRINTTOFILE);
    if (!dialog->showPrinter())
        return;
    const int copies = dialog->copies();
    // A stopped copy does not stop the next; the main window closing (Exit) does.
    for (int copy = 1; copy <= copies && isVisible(); ++copy)
        if (!PrintText(text6()))
            return;
    // The copies printed so far are kept, also when Exit cut the command short.
    if (platform::Printer* printer = platform::printDialogs().printer(); printer && !printer->finish())
        printFailed(printer->lastError());
}

bool Form1::printFailed(const QString& what)
{
    unloadForm2();
    platform::MsgBox(QStringLiteral("The text could not be printed: ") + what + QStringLiteral("."));
    return false;
}

bool Form1::PrintText(const QString& text)
{
    Form2* form2 = loadForm2();
    form2->setWindowTitle(QStringLiteral("Printing ..."));
    form2->show();
    form2->repaint();
    form2->setTag(QString());
    form2->ui.Gauge1->setValue(0);

    platform::Printer* printer = platform::printDialogs().printer();
    if (!printer)
        return printFailed(QStringLiteral("no printer was chosen"));
    const auto print = [printer](QStringView piece) {
        QString line;
        line.reserve(kIndent.size() + piece.size());
        line.append(kIndent).append(piece);
        return printer->printLine(line);
    };
    const auto failed = [this, printer] {
        const QString what = printer->lastError();
        printer->abortDoc();
        return printFailed(what);
    };

    const qsizetype total = text.size();
    bool cancelled = false;
    for (const QString& head : {QString(), QString(), kIndent, QString()})
        if (!printer->printLine(head))
            return failed();

    PrintLayout layout(text);
    while (layout.longerThanALine()) {
        platform::DoEvents();
        if (!m_form2 || m_form2->tag() == Form2::kQuit) {
            cancelled = true;
            break;
        }
        if (!print(layout.nextLine()))
            return failed();
        m_form2->ui.Gauge1->setValue(qRound(double(total - layout.remaining()) / double(total) * 100));
    }
    if (!cancelled) {
        m_form2->ui.Gauge1->setValue(100);
        // Past the loop a stop request is not honoured; a long document can take seconds to
        // hand over, and a Cancel that answers would claim a stop that does not happen.
        m_form2->ui.Command1->setEnabled(false);
        if (!print(layout.rest()) || !printer->endDoc())
            return failed();
    } else {
        // The lines this run sent are never printed, neither now nor with a later document.
        printer->abortDoc();
    }
    unloadForm2();
    return true;
}
