#pragma once
// Qt's print dialog and the printer it chose, inside the print module.
#include "platform/print/print_module.h"
#include "platform/printing.h"

#include <memory>

namespace platform::print {

// The program's services, as the module's entry was handed them.
const Host& host();

class QtPrintDialogs final : public PrintDialogService {
public:
    bool open(PrintDialogRequest& request) override;
    Printer* printer() override;

private:
    std::unique_ptr<Printer> m_printer;
};

std::unique_ptr<Printer> pdfFilePrinter(const QString& path, const QPageLayout& layout);

} // namespace platform::print
