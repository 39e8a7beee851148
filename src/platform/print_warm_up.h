#pragma once
// The print dialog's printer, made ahead on a thread of its own. Making a printer loads the
// print module and Qt's CUPS print support with it (the first time) and asks the print server
// for its printers and the default one's PPD: round trips that the window would otherwise
// stand still for as Print is chosen. The menu that holds Print opens a good while before its
// item can be clicked; its opening starts the thread (printSoon), and the dialog takes over
// what it made.
#include <memory>

class QPrinter;

namespace platform {

// The warm-ups' lifetime: none begins before it exists, and it waits for the one under way and
// drops a printer not taken as it ends, before the application object does.
class PrintWarmUp {
public:
    PrintWarmUp();
    ~PrintWarmUp();
    PrintWarmUp(const PrintWarmUp&) = delete;
    PrintWarmUp& operator=(const PrintWarmUp&) = delete;
    // Until the printer under way is made; at once when none is.
    void wait();
};

// A print may come soon: a printer is made now, unless one is made already or under way.
void printSoon();

// Before anything of Qt's print support runs on the window's thread: waits for a printer under
// way (Qt's print support is not to be set up on two threads at once) and returns the one
// made, once; null when none was, or when the print server's default printer is no longer the
// one it was made for.
std::unique_ptr<QPrinter> takePreparedPrinter();

} // namespace platform
