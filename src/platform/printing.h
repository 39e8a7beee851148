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

// The printer a confirmed dialog chose: prints a line at a time, breaks pages itself.
class Printer {
public:
    virtual ~Printer() = default;
    virtual bool printLine(const QString& line) = 0;
    virtual bool endDoc() = 0;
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

} // namespace platform
