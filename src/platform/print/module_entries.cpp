/*
 * Gives the program a table of this module's functions through one exported C entry, and keeps the
 * Host it passes in for the module's own code to reach through host().
 */
#include "platform/print/print_dialogs.h"
#include "platform/print/print_module.h"
#include "platform/print/printer_ahead.h"

#include <QPrinter>
#include <QtGlobal>

namespace platform::print {
namespace {

const Host* gHost = nullptr;

PrintDialogService* newPrintDialogs() { return new QtPrintDialogs; }

Printer* newPdfFilePrinter(const QString& path, const QPageLayout& layout)
{
    // Plain pointers cross the table, so ownership goes with them: the caller must delete the
    // printer.
    return pdfFilePrinter(path, layout).release();
}

// Null when no printer was prepared.
QPrinter* takePrinter() { return takePreparedPrinter().release(); }

constexpr Entries kEntries{
    .makePrinterAhead = makePrinterAhead,
    .holdsPreparedPrinter = holdsPreparedPrinter,
    .takePreparedPrinter = takePrinter,
    .dropPreparedPrinter = dropPreparedPrinter,
    .newPrintDialogs = newPrintDialogs,
    .newPdfFilePrinter = newPdfFilePrinter,
};

} // namespace

const Host& host() { return *gHost; }

} // namespace platform::print

// The program calls it once, before any other entry.
extern "C" Q_DECL_EXPORT const platform::print::Entries*
tarvolin_print_entries(const platform::print::Host* host)
{
    // Only the pointer is kept, so the Host must outlive every use of the module.
    platform::print::gHost = host;
    return &platform::print::kEntries;
}

// A C name carries no types; this makes a signature that differs from EntriesFunction fail to
// compile.
[[maybe_unused]] static constexpr platform::print::EntriesFunction kChecked = &tarvolin_print_entries;
