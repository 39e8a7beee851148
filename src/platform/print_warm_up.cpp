#include "platform/print_warm_up.h"

#include <QPrinter>
#include <QPrinterInfo>

#ifdef TARVOLIN_HAVE_CUPS
#include <QLibraryInfo>
#include <QPluginLoader>
#include <cups/cups.h>
#include <qpa/qplatformprintersupport.h>
#include <qpa/qplatformprintplugin.h>
#include <sys/socket.h>
#endif

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

namespace platform {
namespace {

// What passes between a warm-up's thread and the window's. The window's thread alone starts,
// joins and asks; it waits for a warm-up by joining its thread.
struct Handover {
    std::mutex mutex;
    bool open = false; // a PrintWarmUp exists: warm-ups may begin
    std::thread thread; // the last warm-up's
    std::atomic<bool> ended{false}; // its thread has done its work
    std::unique_ptr<QPrinter> printer;
    bool supportLoaded = false; // Qt's print support was set up on a warm-up's thread
    bool supportLoadedEver = false;
};

Handover& handover()
{
    static Handover shared;
    return shared;
}

#ifdef TARVOLIN_HAVE_CUPS
// Qt's print support asks for a password in a dialog of its own: none may open off the
// window's thread, and a server that wants one is left to the print dialog.
const char* refusePassword(const char*, http_t*, const char*, const char*, void* asked)
{
    *static_cast<bool*>(asked) = true;
    return nullptr;
}

// Qt's print support puts its password dialog on the thread that sets it up, which was a
// warm-up's: a second instance of it, made here and dropped, puts it on this one too.
void askPasswordsOnThisThread()
{
    QPluginLoader loader(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                         QStringLiteral("/printsupport/cupsprintersupport"));
    auto* factory = qobject_cast<QPlatformPrinterSupportPlugin*>(loader.instance());
    if (!factory) {
        // Better no password than libcups's own prompt, which waits on the terminal.
        cupsSetPasswordCB2(
            [](const char*, http_t*, const char*, const char*, void*) -> const char* { return nullptr; },
            nullptr);
        return;
    }
    delete factory->create(QStringLiteral("cupsprintersupport"));
}
#endif

// The print server's default printer as Qt names it, in one request.
QString defaultPrinter()
{
#ifdef TARVOLIN_HAVE_CUPS
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!dest)
        return {};
    QString name = QString::fromLocal8Bit(dest->name);
    if (dest->instance)
        name += u'/' + QString::fromLocal8Bit(dest->instance);
    cupsFreeDests(1, dest);
    return name;
#else
    return QPrinterInfo::defaultPrinterName();
#endif
}

std::unique_ptr<QPrinter> makePrinter()
{
#ifdef TARVOLIN_HAVE_CUPS
    // A print server that does not answer at once is left to the dialog: the thread must end
    // promptly with the program.
    http_t* http =
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 1000, nullptr);
    if (!http)
        return nullptr;
    httpClose(http);
    if (!QPlatformPrinterSupportPlugin::get())
        return nullptr;
    {
        const std::lock_guard lock(handover().mutex);
        handover().supportLoaded = !std::exchange(handover().supportLoadedEver, true);
    }
    bool asked = false;
    cupsSetPasswordCB2(refusePassword, &asked);
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (asked)
        return nullptr;
    return printer;
#else
    return nullptr;
#endif
}

void warmUp()
{
    std::unique_ptr<QPrinter> printer = makePrinter();
    Handover& h = handover();
    {
        const std::lock_guard lock(h.mutex);
        h.printer = std::move(printer);
    }
    h.ended.store(true, std::memory_order_release);
}

void join(Handover& h)
{
    if (h.thread.joinable())
        h.thread.join();
}

// Waits for the warm-up under way; returns what is made, and whether a warm-up set up Qt's
// print support since the last call.
std::pair<std::unique_ptr<QPrinter>, bool> settle()
{
    Handover& h = handover();
    join(h);
    const std::lock_guard lock(h.mutex);
    return {std::move(h.printer), std::exchange(h.supportLoaded, false)};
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
    settle();
}

void PrintWarmUp::wait() { join(handover()); }

void printSoon()
{
    Handover& h = handover();
    if (h.thread.joinable() && !h.ended.load(std::memory_order_acquire))
        return; // under way
    join(h);
    const std::lock_guard lock(h.mutex);
    if (!h.open || h.printer)
        return;
    h.ended.store(false, std::memory_order_relaxed);
    h.thread = std::thread(warmUp);
}

std::unique_ptr<QPrinter> takePreparedPrinter()
{
    auto [printer, supportLoaded] = settle();
#ifdef TARVOLIN_HAVE_CUPS
    if (supportLoaded)
        askPasswordsOnThisThread();
#else
    (void)supportLoaded;
#endif
    // Made for the default printer of its moment; the dialog starts on today's.
    if (printer && printer->printerName() != defaultPrinter())
        printer.reset();
    return std::move(printer);
}

} // namespace platform
