#include "platform/printing_qt.h"

#include "files/program_files.h"
#include "platform/event_pump.h"
#include "platform/message_box.h"
#include "platform/print/print_module.h"
#include "platform/print_warm_up.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QPointer>
#include <QStyle>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <utility>

namespace platform {
namespace {

// The icons of the output file box's completer: a folder and a file, made once for every
// dialog. Qt's own provider looks up an icon per kind of file in the icon theme, which costs
// hundreds of file lookups each wherever the theme's cache is missing or out of date, all on
// the window's thread while the list of a folder comes in; the style makes its two from Qt's
// images each time it is asked. The model's own thread asks too, so the icons are made before
// a model is handed this provider.
class PlainFileIcons final : public QObject, public QAbstractFileIconProvider {
public:
    explicit PlainFileIcons(QObject* owner)
        : QObject(owner),
          m_folder(QApplication::style()->standardIcon(QStyle::SP_DirIcon)),
          m_file(QApplication::style()->standardIcon(QStyle::SP_FileIcon))
    {
    }
    QIcon icon(IconType type) const override { return type == Folder || type == Drive ? m_folder : m_file; }
    QIcon icon(const QFileInfo& info) const override { return info.isDir() ? m_folder : m_file; }

private:
    const QIcon m_folder;
    const QIcon m_file;
};

// The application owns it: every dialog's model, and its thread, has ended before it does.
PlainFileIcons& plainFileIcons()
{
    static QPointer<PlainFileIcons> icons;
    if (!icons)
        icons = new PlainFileIcons(qApp);
    return *icons;
}

#ifndef Q_OS_WIN
// What the first dialog makes that is slow the first time, one piece per turn of the event
// loop: the icons of its button boxes (the program's style keeps them), those of the root and
// the home folder that its completer's model asks for as it is made (the icon theme keeps what
// it found), and the completer's own.
void prepareStep(int step)
{
    switch (step) {
    case 0: (void)QApplication::style()->standardIcon(QStyle::SP_DialogOkButton); break;
    case 1: (void)QApplication::style()->standardIcon(QStyle::SP_DialogCancelButton); break;
    case 2:
    case 3: {
        const QAbstractFileIconProvider folders;
        (void)folders.icon(QFileInfo(step == 2 ? QDir::rootPath() : QDir::homePath())).availableSizes();
        break;
    }
    case 4: (void)plainFileIcons(); break;
    default: return;
    }
    QTimer::singleShot(0, qApp, [step] { prepareStep(step + 1); });
}
#endif

const print::Host kHost{
    .doEvents = [] { DoEvents(); },
    .msgBox = [](const QString& prompt) { return MsgBox(prompt); },
    .normaliseLineBreaks = normaliseLineBreaks,
    .completerIcons = []() -> QAbstractFileIconProvider* { return &plainFileIcons(); },
};

std::atomic<const print::Entries*> gLoaded{nullptr};

class UnavailablePrinter final : public Printer {
public:
    bool printLine(const QString&) override { return false; }
    bool endDoc() override { return false; }
    void abortDoc() override {}
    bool finish() override { return false; }
    QString lastError() const override
    {
        return QStringLiteral("the print module \"%1\" could not be loaded")
            .arg(QStringLiteral(TARVOLIN_PRINT_MODULE_FILE));
    }
};

} // namespace

QString printModulePath()
{
    return files::programFilePath(QStringLiteral(TARVOLIN_PRINT_MODULE_FILE)).path();
}

const print::Entries* loadPrintModule(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    QLibrary module(path);
    module.setLoadHints(QLibrary::PreventUnloadHint);
    const auto entries = reinterpret_cast<print::EntriesFunction>(module.resolve(print::kEntriesSymbol));
    return entries ? entries(&kHost) : nullptr;
}

const print::Entries* printModule(const QString& path)
{
    static std::once_flag once;
    std::call_once(once, [&path] { gLoaded.store(loadPrintModule(path), std::memory_order_release); });
    return loadedPrintModule();
}

const print::Entries* loadedPrintModule() { return gLoaded.load(std::memory_order_acquire); }

std::unique_ptr<Printer> unavailablePrinter() { return std::make_unique<UnavailablePrinter>(); }

QtPrintDialogs::QtPrintDialogs(Module module) : m_module(module) {}
QtPrintDialogs::~QtPrintDialogs() = default;

bool QtPrintDialogs::open(PrintDialogRequest& request)
{
    const print::Entries* module = m_module();
    // Without the module the command goes on, and its printing fails with the reason.
    if (!module) {
        m_unavailable = unavailablePrinter();
        return true;
    }
    if (!m_dialogs)
        m_dialogs.reset(module->newPrintDialogs());
    return m_dialogs->open(request);
}

Printer* QtPrintDialogs::printer() { return m_dialogs ? m_dialogs->printer() : m_unavailable.get(); }

void QtPrintDialogs::prepare()
{
    printSoon();
#ifndef Q_OS_WIN
    if (!std::exchange(m_prepared, true))
        prepareStep(0);
#endif
}

std::unique_ptr<Printer> pdfFilePrinter(const QString& path, const QPageLayout& layout)
{
    const print::Entries* module = printModuleAfterWarmUp();
    if (!module)
        return unavailablePrinter();
    return std::unique_ptr<Printer>(module->newPdfFilePrinter(path, layout));
}

} // namespace platform
