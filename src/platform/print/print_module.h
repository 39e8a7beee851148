#pragma once
// The one entry of the print module (libtarvolin_print), which alone links Qt PrintSupport and
// libcups: linked into the program, they and the twenty-odd libraries libcups needs would load
// at every start, though nothing of printing is needed before the File menu opens.
class QAbstractFileIconProvider;
class QPageLayout;
class QPrinter;
class QString;

namespace platform {
class Printer;
class PrintDialogService;
} // namespace platform

namespace platform::print {

// What the module asks of the program: its services stay the program's, doubles and all.
struct Host {
    void (*doEvents)();
    int (*msgBox)(const QString& prompt);
    QString (*normaliseLineBreaks)(const QString& text);
    // The icons of the print dialog's file name completer, made ahead on the window's thread.
    QAbstractFileIconProvider* (*completerIcons)();
};

// The module's work. The program keeps the warm-up's thread: it calls makePrinterAhead there,
// and everything else on the window's thread once that thread has ended.
struct Entries {
    // Makes the next dialog's printer and keeps it (none where the print server does not answer).
    void (*makePrinterAhead)();
    bool (*holdsPreparedPrinter)();
    // The printer kept, once, for the caller to own; null when none is or when the print
    // server's default printer is no longer the one it was made for.
    QPrinter* (*takePreparedPrinter)();
    void (*dropPreparedPrinter)();
    // Qt's print dialog and its printer, owned by the caller.
    PrintDialogService* (*newPrintDialogs)();
    Printer* (*newPdfFilePrinter)(const QString& path, const QPageLayout& layout);
};

using EntriesFunction = const Entries* (*)(const Host* host);
inline constexpr char kEntriesSymbol[] = "tarvolin_print_entries";

} // namespace platform::print
