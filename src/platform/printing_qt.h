#pragma once
// The print dialog service: Qt's print dialog and QPrinter, which live in the print module
// (print/), loaded the first time a print may come.
#include "platform/printing.h"

#include <QString>
#include <memory>

namespace platform {

namespace print {
struct Entries;
}

// The print module once the warm-up under way has ended (print_warm_up.cpp); loads it on this
// thread if no warm-up did. Null where it cannot be loaded.
const print::Entries* printModuleAfterWarmUp();

class QtPrintDialogs final : public PrintDialogService {
public:
    // Where the dialogs come from: the program's print module, once a warm-up under way ended.
    using Module = const print::Entries* (*)();
    explicit QtPrintDialogs(Module module = printModuleAfterWarmUp);
    ~QtPrintDialogs() override;
    bool open(PrintDialogRequest& request) override;
    Printer* printer() override;
    void prepare() override;

private:
    Module m_module;
    std::unique_ptr<PrintDialogService> m_dialogs; // the module's, once loaded
    std::unique_ptr<Printer> m_unavailable; // in place of the dialog's printer, without a module
    bool m_prepared = false;
};

// Where the print module lies ("" where it is missing).
QString printModulePath();
// The module at `path`, loaded and kept loaded; null where it cannot be.
const print::Entries* loadPrintModule(const QString& path);
// The program's print module, loaded on the first call, on whichever thread makes it.
const print::Entries* printModule(const QString& path);
// Null until printModule has loaded it.
const print::Entries* loadedPrintModule();
// In place of the module's printers where it cannot be loaded: every call fails, saying so.
std::unique_ptr<Printer> unavailablePrinter();

} // namespace platform
