#include "platform/print/printer_ahead.h"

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

#include <mutex>
#include <utility>

namespace platform::print {
namespace {

// The printer made on the warm-up's thread, until the window's thread takes or drops it.
struct Kept {
    std::mutex mutex;
    std::unique_ptr<QPrinter> printer;
    bool supportLoaded = false; // Qt's print support was set up on the warm-up's thread
    bool supportLoadedEver = false;
};

Kept& kept()
{
    static Kept shared;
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
    if (!printServerAnswers(1000) || !QPlatformPrinterSupportPlugin::get())
        return nullptr;
    {
        const std::lock_guard lock(kept().mutex);
        kept().supportLoaded = !std::exchange(kept().supportLoadedEver, true);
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

} // namespace

#ifdef TARVOLIN_HAVE_CUPS
bool printServerAnswers(int timeoutMs)
{
    http_t* http =
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, timeoutMs, nullptr);
    if (!http)
        return false;
    httpClose(http);
    return true;
}
#endif

void makePrinterAhead()
{
    std::unique_ptr<QPrinter> printer = makePrinter();
    const std::lock_guard lock(kept().mutex);
    kept().printer = std::move(printer);
}

bool holdsPreparedPrinter()
{
    const std::lock_guard lock(kept().mutex);
    return kept().printer != nullptr;
}

std::unique_ptr<QPrinter> takePreparedPrinter()
{
    std::unique_ptr<QPrinter> printer;
    bool supportLoaded = false;
    {
        const std::lock_guard lock(kept().mutex);
        printer = std::move(kept().printer);
        supportLoaded = std::exchange(kept().supportLoaded, false);
    }
#ifdef TARVOLIN_HAVE_CUPS
    if (supportLoaded)
        askPasswordsOnThisThread();
#else
    (void)supportLoaded;
#endif
    // Made for the default printer of its moment; the dialog starts on today's.
    if (printer && printer->printerName() != defaultPrinter())
        printer.reset();
    return printer;
}

void dropPreparedPrinter()
{
    std::unique_ptr<QPrinter> printer;
    {
        const std::lock_guard lock(kept().mutex);
        printer = std::move(kept().printer);
        kept().supportLoaded = false;
    }
}

} // namespace platform::print
