#pragma once
#include <QPageLayout>
#include <QString>
#include <memory>

namespace platform {

// Print-dialog flags in the desktop's numbering.
enum PrintDialogFlag : unsigned {
    PD_NOSELECTION = 0x4,
    PD_NOPAGENUMS = 0x8,
    PD_DISABLEPRINTTOFILE = 0x80000,
    PD_HIDEPRINTTOFILE = 0x100000,
};

// Lines reach the printer laid out by characters, at most this many to a line (70 of the text
// after an indent of five): it prints them in a fixed-width face, at a size where a line this
// long fits the printable width of the chosen paper.
inline constexpr int kPrintColumns = 75;

struct PrintDialogRequest {
    int copies = 1;
    unsigned flags = 0;
};

// The printer a confirmed dialog chose: prints a line at a time, breaks pages itself. Lines go
// into an open document, which endDoc prints and abortDoc throws away; finish ends the print
// command. A print queue takes each document as a job of its own; a PDF file holds every
// document of the command, in order, and is written when the command finishes.
class Printer {
public:
    virtual ~Printer() = default;
    // One line and a line break; line breaks inside the line break it there, without indent.
    virtual bool printLine(const QString& line) = 0;
    virtual bool endDoc() = 0;
    // Nothing of the open document is printed; the next line starts a new one.
    virtual void abortDoc() = 0;
    // After the command's last document: whatever the printer holds back is printed now.
    virtual bool finish() = 0;
    // After a call that returned false: what failed, as a phrase for a message
    // ("the printer "Office" could not be opened").
    virtual QString lastError() const = 0;
};

class PrintDialogService {
public:
    virtual ~PrintDialogService() = default;
    // False when the user cancels (or no printer could be offered); on true, request.copies
    // holds the chosen number of copies.
    virtual bool open(PrintDialogRequest& request) = 0;
    // The printer of the last confirmed dialog; null before any.
    virtual Printer* printer() = 0;
    // A print may come soon (the menu that holds it has opened): what the first dialog would
    // make the window wait for is made now, a little at a time.
    virtual void prepare() {}
};

PrintDialogService& printDialogs();
void setPrintDialogs(PrintDialogService* service);

// The Qt printer writing a PDF file, as the dialog's PDF output does, on the paper and margins
// of `layout` (the printer's own when it is not valid); for checks that need no dialog.
std::unique_ptr<Printer> pdfFilePrinter(const QString& path, const QPageLayout& layout = QPageLayout());

} // namespace platform
