// Printing through Qt: the desktop's print dialog (the printers CUPS offers and the PDF file
// output that Qt's dialog lists as a printer of its own), and a printer that draws one line
// at a time with the default font and breaks its pages itself.
#include "platform/printing_qt.h"

#include "platform/event_pump.h"
#include "platform/message_box.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <utility>

namespace platform {
namespace {

// The lines of the open document are kept until endDoc: a print job can be taken back only
// before it is handed to the printer, and a stopped run must print nothing. Painting on a
// QPrinter sends the page on, and Qt cannot abort a job it has begun.
class QtPrinter final : public Printer {
public:
    explicit QtPrinter(std::unique_ptr<QPrinter> device) : m_device(std::move(device)) {}

    bool printLine(const QString& line) override
    {
        // One '\n' ends each line on the page; a break inside the line is one too.
        if (line.contains(u'\r') || line.contains(u'\n'))
            m_document += normaliseLineBreaks(line);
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
        return paint(document);
    }

    void abortDoc() override { m_document = QString(); }

    QString lastError() const override { return m_error; }

private:
    bool isFile() const { return m_device->outputFormat() == QPrinter::PdfFormat; }

    QString target() const
    {
        if (isFile())
            return QStringLiteral("the file \"%1\"").arg(QDir::toNativeSeparators(m_device->outputFileName()));
        return QStringLiteral("the printer \"%1\"").arg(m_device->printerName());
    }

    bool fail(const QString& what)
    {
        m_error = what;
        return false;
    }

    bool paint(const QString& document)
    {
        if (!isFile() && m_device->printerName().isEmpty())
            return fail(QStringLiteral("no printer is set up"));
        if (isFile() && m_device->outputFileName().isEmpty())
            return fail(QStringLiteral("no file was named for the printout"));
        // A pipe would hold the print until something reads it, and a device is no place for a
        // printout: only a regular file is written, or replaced.
        if (isFile()) {
            const QFileInfo info(m_device->outputFileName());
            if (info.exists() && !info.isFile())
                return fail(target() + QStringLiteral(" is not a plain file"));
        }
        QPainter painter;
        if (!painter.begin(m_device.get()))
            return fail(target() + (isFile() ? QStringLiteral(" could not be written")
                                             : QStringLiteral(" could not be opened")));
        // The painter starts with the default font; its metrics at the printer's resolution.
        const QFontMetricsF metrics(painter.font(), m_device.get());
        const qreal step = metrics.lineSpacing();
        const QRectF page = m_device->pageRect(QPrinter::DevicePixel);
        const qreal bottom = std::max(page.height(), step);
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextExpandTabs |
                          Qt::TextDontClip;
        qreal y = 0;
        int pageNumber = 1;
        qsizetype start = 0;
        while (start < document.size()) {
            const qsizetype end = document.indexOf(u'\n', start);
            if (y + step > bottom) {
                if (!m_device->newPage()) {
                    painter.end();
                    return fail(target() + QStringLiteral(" failed at page %1").arg(pageNumber + 1));
                }
                ++pageNumber;
                y = 0;
                // A long document takes seconds to draw (a 10 MB text, some 2,300 pages): the
                // windows keep repainting meanwhile.
                DoEvents();
            }
            if (end > start)
                painter.drawText(QRectF(0, y, page.width(), step), flags,
                                 document.mid(start, end - start));
            y += step;
            start = end + 1;
        }
        if (!painter.end() || m_device->printerState() == QPrinter::Error)
            return fail(target() + QStringLiteral(" could not finish the printout"));
        return true;
    }

    std::unique_ptr<QPrinter> m_device;
    QString m_document;  // the open document's lines, each ended by '\n'
    QString m_error;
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

} // namespace

QtPrintDialogs::QtPrintDialogs() = default;
QtPrintDialogs::~QtPrintDialogs() = default;

bool QtPrintDialogs::open(PrintDialogRequest& request)
{
    auto device = std::make_unique<QPrinter>(QPrinter::HighResolution);
    device->setDocName(kAppTitle);
    device->setCopyCount(std::max(1, request.copies));
    QPrintDialog dialog(device.get(), QApplication::activeWindow());
    dialog.setOptions(dialogOptions(request.flags));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    request.copies = std::max(1, device->copyCount());
    // The copies are printed one document each, never multiplied by the printer as well.
    device->setCopyCount(1);
    m_printer = std::make_unique<QtPrinter>(std::move(device));
    return true;
}

Printer* QtPrintDialogs::printer() { return m_printer.get(); }

std::unique_ptr<Printer> pdfFilePrinter(const QString& path)
{
    auto device = std::make_unique<QPrinter>(QPrinter::HighResolution);
    device->setDocName(kAppTitle);
    device->setOutputFormat(QPrinter::PdfFormat);
    device->setOutputFileName(path);
    return std::make_unique<QtPrinter>(std::move(device));
}

} // namespace platform
