#pragma once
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

struct PrintDialogRequest {
    int copies = 1;
    unsigned flags = 0;
};

// The printer a confirmed dialog chose: prints a line at a time, breaks pages itself. Lines go
// into an open document, which endDoc prints as one job and abortDoc throws away.
class Printer {
public:
    virtual ~Printer() = default;
    // One line and a line break; line breaks inside the line break it there, without indent.
    virtual bool printLine(const QString& line) = 0;
    virtual bool endDoc() = 0;
    // Nothing of the open document is printed; the next line starts a new one.
    virtual void abortDoc() = 0;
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
};

PrintDialogService& printDialogs();
void setPrintDialogs(PrintDialogService* service);

// The Qt printer writing a PDF file, as the dialog's PDF output does; for checks that need no
// dialog.
std::unique_ptr<Printer> pdfFilePrinter(const QString& path);

} // namespace platform
