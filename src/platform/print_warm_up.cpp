#include "platform/print_warm_up.h"

#include "platform/print/print_module.h"
#include "platform/printing_qt.h"

// The printer is made, and owned until taken, by the print module; deleting one needs only its
// virtual destructor, so the program itself does not link Qt PrintSupport.
#include <QPrinter>

#include <atomic>
#include <mutex>
#include <thread>

namespace platform {
namespace {

// What passes between a warm-up's thread and the window's. The window's thread alone starts,
// joins and asks; it waits for a warm-up by joining its thread.
struct Handover {
    std::mutex mutex;
    bool open = false; // a PrintWarmUp exists: warm-ups may begin
    std::thread thread; // the last warm-up's
    std::atomic<bool> ended{false}; // its thread has done its work
};

Handover& handover()
{
    static Handover shared;
    return shared;
}

// Loading the module is part of the work: it loads Qt PrintSupport and libcups with it.
void warmUp(const QString& modulePath)
{
    if (const print::Entries* module = printModule(modulePath))
        module->makePrinterAhead();
    handover().ended.store(true, std::memory_order_release);
}

void join(Handover& h)
{
    if (h.thread.joinable())
        h.thread.join();
}

} // namespace

PrintWarmUp::PrintWarmUp()
{
    const std::lock_guard lock(handover().mutex);
    handover().open = true;
}

PrintWarmUp::~PrintWarmUp()
{
    Handover& h = handover();
    {
        const std::lock_guard lock(h.mutex);
        h.open = false;
    }
    join(h);
    if (const print::Entries* module = loadedPrintModule())
        module->dropPreparedPrinter();
}

void PrintWarmUp::wait() { join(handover()); }

void printSoon()
{
    Handover& h = handover();
    if (h.thread.joinable() && !h.ended.load(std::memory_order_acquire))
        return; // under way
    join(h);
    const std::lock_guard lock(h.mutex);
    if (!h.open)
        return;
    const print::Entries* module = loadedPrintModule();
    if (module && module->holdsPreparedPrinter())
        return;
    h.ended.store(false, std::memory_order_relaxed);
    // The application's directory is asked for here, on the window's thread.
    h.thread = std::thread(warmUp, module ? QString() : printModulePath());
}

std::unique_ptr<QPrinter> takePreparedPrinter()
{
    join(handover());
    const print::Entries* module = loadedPrintModule();
    return std::unique_ptr<QPrinter>(module ? module->takePreparedPrinter() : nullptr);
}

const print::Entries* printModuleAfterWarmUp()
{
    join(handover());
    if (const print::Entries* module = loadedPrintModule())
        return module;
    return printModule(printModulePath());
}

} // namespace platform
