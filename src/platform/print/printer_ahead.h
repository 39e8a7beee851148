#pragma once
// The print dialog's printer, made ahead on the program's warm-up thread (print_warm_up.h) and
// kept here until a dialog or a PDF printer takes it.
#include <memory>

class QPrinter;

namespace platform::print {

void makePrinterAhead();
bool holdsPreparedPrinter();
// On the window's thread, before anything else of Qt's print support runs there.
std::unique_ptr<QPrinter> takePreparedPrinter();
void dropPreparedPrinter();

#ifdef TARVOLIN_HAVE_CUPS
// Whether the print server takes a connection within the time given.
bool printServerAnswers(int timeoutMs);
#endif

} // namespace platform::print
