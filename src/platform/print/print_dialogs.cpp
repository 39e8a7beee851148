// Printing through Qt: the desktop's print dialog (the printers CUPS offers and the PDF file
// output that Qt's dialog lists as a printer of its own), and a printer that draws one line
// at a time in a fixed-width face and breaks its pages itself.
#include "platform/print/print_dialogs.h"

#include "platform/message_box.h"
#include "platform/print/printer_ahead.h"

#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTabWidget>

#ifdef TARVOLIN_HAVE_CUPS
#include <cups/cups.h>
#endif

#include <algorithm>
#include <utility>
#include <vector>

namespace platform::print {
namespace {

// Printed lines are laid out by characters, so the face is fixed-width: 10 points, the size
// of a typewriter's elite face, where a full line fits; smaller where it does not (wide
// margins, narrow paper).
QFont printFace(QPaintDevice* device, qreal printableWidth)
{
    QFont face = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    face.setStyleHint(QFont::TypeWriter);
    face.setFixedPitch(true);
    face.setPointSizeF(10);
    const QString fullLine(kPrintColumns, u'W');
    for (int attempt = 0; attempt < 4; ++attempt) {
        const qreal width = QFontMetricsF(face, device).horizontalAdvance(fullLine);
        if (width <= printableWidth || printableWidth <= 0)
            break;
        face.setPointSizeF(std::max(1.0, face.pointSizeF() * printableWidth / width * 0.99));
    }
    return face;
}

// Draws one document, each '\n'-ended line of it a line on the page, on pages of its own:
// the first of them continues the page in hand only when `onNewPage` is false. With
// `lastPageFirst` the pages come out in reverse order, as the dialog's "Reverse" asks. False
// when the device refused a new page; `failedPage` then names it.
bool paintDocument(QPainter& painter, QPagedPaintDevice& device, const QRectF& page, const QString& document,
                   bool onNewPage, bool lastPageFirst, int& failedPage)
{
    painter.setFont(printFace(&device, page.width()));
    const qreal step = QFontMetricsF(painter.font(), &device).lineSpacing();
    const qreal bottom = std::max(page.height(), step);

    // Where each line after `start` begins; the document's last line ends it.
    const auto nextLine = [&document](qsizetype start) {
        const qsizetype end = document.indexOf(u'\n', start);
        return end < 0 ? document.size() : end + 1;
    };
    // Where each page begins, in one pass over the lines.
    std::vector<qsizetype> pageStarts{0};
    qreal y = 0;
    for (qsizetype start = 0; start < document.size(); start = nextLine(start)) {
        if (y + step > bottom) {
            pageStarts.push_back(start);
            y = 0;
        }
        y += step;
    }

    const int flags =
        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextExpandTabs | Qt::TextDontClip;
    const qsizetype pages = qsizetype(pageStarts.size());
    for (qsizetype n = 0; n < pages; ++n) {
        const qsizetype index = lastPageFirst ? pages - 1 - n : n;
        if (n > 0 || onNewPage) {
            if (!device.newPage()) {
                failedPage = int(n + 1);
                return false;
            }
            // A long document takes seconds to draw (a 10 MB text, some 2,300 pages): the
            // windows keep repainting meanwhile.
            host().doEvents();
        }
        const qsizetype end = index + 1 < pages ? pageStarts[size_t(index + 1)] : document.size();
        qreal lineTop = 0;
        for (qsizetype start = pageStarts[size_t(index)]; start < end;) {
            const qsizetype next = nextLine(start);
            const qsizetype length = next - start - (document[next - 1] == u'\n' ? 1 : 0);
            if (length > 0)
                painter.drawText(QRectF(0, lineTop, page.width(), step), flags, document.mid(start, length));
            lineTop += step;
            start = next;
        }
    }
    return true;
}

#ifdef TARVOLIN_HAVE_CUPS
// Qt hands a finished document to CUPS and drops the answer: the print server's last answer
// on this thread says whether the job was taken. Empty when it was.
QString printServerRefusal(const QString& printer)
{
    if (cupsLastError() <= IPP_STATUS_OK_CONFLICTING)
        return {};
    // Where the server cannot be reached, its answer names a system error, not the server.
    if (!printServerAnswers(5000))
        return QStringLiteral("the print server \"%1\" could not be reached")
            .arg(QString::fromUtf8(cupsServer()));
    QString reason = QString::fromUtf8(cupsLastErrorString()).trimmed();
    while (reason.endsWith(u'.'))
        reason.chop(1);
    return QStringLiteral("the printer \"%1\" did not take the job (%2)").arg(printer, reason);
}
#endif

// The lines of the open document are kept until endDoc: a print job can be taken back only
// before it is handed to the printer, and a stopped run must print nothing. Painting on a
// QPrinter sends the page on, and Qt cannot abort a job it has begun.
class QtPrinter final : public Printer {
public:
    explicit QtPrinter(std::unique_ptr<QPrinter> device) : m_device(std::move(device)) {}

    ~QtPrinter() override { dropFile(); }

    bool printLine(const QString& line) override
    {
        // One '\n' ends each line on the page; a break inside the line is one too.
        if (line.contains(u'\r') || line.contains(u'\n'))
            m_document += host().normaliseLineBreaks(line);
        else
            m_document += line;
        m_document += u'\n';
        return true;
    }

    bool endDoc() override
    {
        const QString document = std::exchange(m_document, QString());
        if (document.isEmpty())
            return true;
        return isFile() ? paintToFile(document) : paintToPrinter(document);
    }

    void abortDoc() override { m_document = QString(); }

    bool finish() override
    {
        if (!m_file)
            return true;
        m_painter.end();
        m_writer.reset();
        // The file is renamed over the old one only once all of it is written: a full disk
        // leaves the old file as it was.
        const bool written = m_file->commit();
        const QString reason = m_file->errorString();
        m_file.reset();
        if (!written)
            return fail(notWritten(reason));
        return true;
    }

    QString lastError() const override { return m_error; }

private:
    bool isFile() const { return m_device->outputFormat() == QPrinter::PdfFormat; }
    bool lastPageFirst() const { return m_device->pageOrder() == QPrinter::LastPageFirst; }

    QString target() const
    {
        if (isFile())
            return QStringLiteral("the file \"%1\"")
                .arg(QDir::toNativeSeparators(m_device->outputFileName()));
        return QStringLiteral("the printer \"%1\"").arg(m_device->printerName());
    }

    bool fail(const QString& what)
    {
        m_error = what;
        return false;
    }

    void dropFile()
    {
        if (m_painter.isActive())
            m_painter.end();
        m_writer.reset();
        if (m_file)
            m_file->cancelWriting();
        m_file.reset();
    }

    QString notWritten(const QString& reason) const
    {
        return target() + QStringLiteral(" could not be written (%1)").arg(reason);
    }

    bool failFile(const QString& what)
    {
        dropFile();
        return fail(what);
    }

    bool paintToPrinter(const QString& document)
    {
        if (m_device->printerName().isEmpty())
            return fail(QStringLiteral("no printer is set up"));
        QPainter painter;
        if (!painter.begin(m_device.get()))
            return fail(target() + QStringLiteral(" could not be opened"));
        int failedPage = 0;
        if (!paintDocument(painter, *m_device, m_device->pageRect(QPrinter::DevicePixel), document, false,
                           lastPageFirst(), failedPage)) {
            painter.end();
            return fail(target() + QStringLiteral(" failed at page %1").arg(failedPage));
        }
        if (!painter.end() || m_device->printerState() == QPrinter::Error)
            return fail(target() + QStringLiteral(" could not finish the printout"));
#ifdef TARVOLIN_HAVE_CUPS
        if (const QString refusal = printServerRefusal(m_device->printerName()); !refusal.isEmpty())
            return fail(refusal);
#endif
        return true;
    }

    // The documents of one command go into one PDF, written under a temporary name in the
    // file's directory and named when the command finishes.
    bool paintToFile(const QString& document)
    {
        const QString path = m_device->outputFileName();
        const bool first = !m_file;
        if (first) {
            if (path.isEmpty())
                return fail(QStringLiteral("no file was named for the printout"));
            // A pipe would hold the print until something reads it, and a device is no place
            // for a printout: only a regular file is written, or replaced.
            const QFileInfo info(path);
            if (info.exists() && !info.isFile())
                return fail(target() + QStringLiteral(" is not a plain file"));
            m_file = std::make_unique<QSaveFile>(path);
            if (!m_file->open(QIODevice::WriteOnly))
                return failFile(notWritten(m_file->errorString()));
            m_writer = std::make_unique<QPdfWriter>(m_file.get());
            m_writer->setResolution(m_device->resolution());
            m_writer->setPageLayout(m_device->pageLayout());
            m_writer->setTitle(m_device->docName());
            m_writer->setCreator(kAppTitle);
            if (!m_painter.begin(m_writer.get()))
                return failFile(target() + QStringLiteral(" could not be written"));
        }
        const QRectF page = m_writer->pageLayout().paintRectPixels(m_writer->resolution());
        int failedPage = 0;
        if (!paintDocument(m_painter, *m_writer, page, document, !first, lastPageFirst(), failedPage))
            return failFile(target() + QStringLiteral(" failed at page %1").arg(failedPage));
        if (m_file->error() != QFileDevice::NoError)
            return failFile(notWritten(m_file->errorString()));
        return true;
    }

    std::unique_ptr<QPrinter> m_device;
    QString m_document; // the open document's lines, each ended by '\n'
    QString m_error;
    // A PDF file being written: its ended documents so far.
    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<QPdfWriter> m_writer;
    QPainter m_painter;
};

QAbstractPrintDialog::PrintDialogOptions dialogOptions(unsigned flags)
{
    // Collating means nothing here: the program prints each copy as a document of its own.
    QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintShowPageSize;
    if (!(flags & PD_NOSELECTION))
        options |= QAbstractPrintDialog::PrintSelection;
    if (!(flags & PD_NOPAGENUMS))
        options |= QAbstractPrintDialog::PrintPageRange;
#ifdef Q_OS_WIN
    // Windows lists its PDF printer among the others; the option is the raw print-to-file box.
    if (!(flags & (PD_DISABLEPRINTTOFILE | PD_HIDEPRINTTOFILE)))
        options |= QAbstractPrintDialog::PrintToFile;
#else
    // Qt's own dialog has no print-to-file box: the option is its PDF printer, which must stay
    // so that a desktop without printers can print.
    options |= QAbstractPrintDialog::PrintToFile;
#endif
    return options;
}

#ifndef Q_OS_WIN
// Qt's own dialog offers more than a printout of one text can take; what it shows must either
// happen or not be shown. Its parts are found by the names Qt gives them.
class DialogChoices final : public QObject {
public:
    DialogChoices(QPrintDialog& dialog, unsigned flags) : m_dialog(dialog), m_flags(flags)
    {
        checkOutputFileFirst();
        plainCompleterIcons();
        qApp->installEventFilter(this);
    }
    ~DialogChoices() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        if (watched == &m_dialog)
            hidePageRange();
        else if (watched->inherits("QPrintPropertiesDialog") && watched->parent() == &m_dialog)
            showJobOptionsForQueuesOnly(static_cast<QWidget*>(watched));
        return false;
    }

private:
    bool toFile() const
    {
        const auto* file = m_dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
        return file && file->isEnabled();
    }

    // The whole text is printed: Qt shows its page range whatever its options say. The page
    // set (odd or even pages) stays: the print server sorts the pages itself.
    void hidePageRange()
    {
        if (!(m_flags & PD_NOPAGENUMS))
            return;
        auto* range = m_dialog.findChild<QGroupBox*>(QStringLiteral("gbPrintRange"));
        if (!range)
            return;
        for (const char* name :
             {"printAll", "printRange", "from", "label_3", "to", "pagesRadioButton", "pagesLineEdit"})
            if (auto* part = range->findChild<QWidget*>(QLatin1String(name)))
                part->hide();
    }

    // Scheduling, priority, billing and banner pages are the print server's: a PDF file has
    // none of them.
    void showJobOptionsForQueuesOnly(QWidget* properties)
    {
        auto* tabs = properties->findChild<QTabWidget*>(QStringLiteral("tabs"));
        if (!tabs)
            return;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->inherits("QCupsJobWidget"))
                tabs->setTabVisible(i, !toFile());
    }

    // Before the dialog checks the output file it opens it for writing, which waits for ever
    // on a pipe that no one reads: a name that is no regular file is refused first.
    void checkOutputFileFirst()
    {
        auto* buttons = m_dialog.findChild<QDialogButtonBox*>();
        if (!buttons || !QObject::disconnect(buttons, SIGNAL(accepted()), &m_dialog, SLOT(_q_checkFields())))
            return;
        QObject::connect(buttons, &QDialogButtonBox::accepted, &m_dialog, [this] {
            if (toFile()) {
                const QString name = m_dialog.findChild<QLineEdit*>(QStringLiteral("filename"))->text();
                const QFileInfo info(name);
                if (info.exists() && !info.isFile() && !info.isDir()) {
                    host().msgBox(
                        QStringLiteral("%1 is not a plain file.\r\nPlease choose a different file name.")
                            .arg(QDir::toNativeSeparators(name)));
                    return;
                }
            }
            QMetaObject::invokeMethod(&m_dialog, "_q_checkFields");
        });
    }

    // The completer's folder model is made with the dialog and lists the home folder from
    // then on.
    void plainCompleterIcons()
    {
        const auto* file = m_dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
        const QCompleter* completer = file ? file->completer() : nullptr;
        auto* folders = completer ? qobject_cast<QFileSystemModel*>(completer->model()) : nullptr;
        if (!folders)
            return;
        folders->setIconProvider(host().completerIcons());
    }

    QPrintDialog& m_dialog;
    unsigned m_flags;
};

#endif

std::unique_ptr<QPrinter> newPrinter()
{
    if (std::unique_ptr<QPrinter> prepared = takePreparedPrinter())
        return prepared;
    return std::make_unique<QPrinter>(QPrinter::HighResolution);
}

} // namespace

bool QtPrintDialogs::open(PrintDialogRequest& request)
{
    auto device = newPrinter();
    device->setDocName(kAppTitle);
    device->setCopyCount(std::max(1, request.copies));
    QPrintDialog dialog(device.get(), QApplication::activeWindow());
    dialog.setOptions(dialogOptions(request.flags));
#ifndef Q_OS_WIN
    const DialogChoices choices(dialog, request.flags);
#endif
    if (dialog.exec() != QDialog::Accepted)
        return false;
    request.copies = std::max(1, device->copyCount());
    // The copies are printed one document each, never multiplied by the printer as well.
    device->setCopyCount(1);
    m_printer = std::make_unique<QtPrinter>(std::move(device));
    return true;
}

Printer* QtPrintDialogs::printer() { return m_printer.get(); }

std::unique_ptr<Printer> pdfFilePrinter(const QString& path, const QPageLayout& layout)
{
    auto device = newPrinter();
    device->setDocName(kAppTitle);
    device->setOutputFormat(QPrinter::PdfFormat);
    device->setOutputFileName(path);
    if (layout.isValid())
        device->setPageLayout(layout);
    return std::make_unique<QtPrinter>(std::move(device));
}

} // namespace platform::print
