#pragma once
// The print dialog service over Qt's print dialog and QPrinter.
#include "platform/printing.h"

#include <memory>

namespace platform {

class QtPrintDialogs final : public PrintDialogService {
public:
    QtPrintDialogs();
    ~QtPrintDialogs() override;
    bool open(PrintDialogRequest& request) override;
    Printer* printer() override;
    void prepare() override;

private:
    std::unique_ptr<Printer> m_printer;
    bool m_prepared = false;
};

} // namespace platform
