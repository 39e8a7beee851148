// The Qt implementations of the narrow platform services, and the switches tests use to
// put their doubles in place.
#include "platform/event_pump.h"
#include "platform/media_qt.h"
#include "platform/message_box.h"
#include "platform/pointer.h"
#include "platform/printing_qt.h"
#include "platform/program_start_qt.h"
#include "platform/screen.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace platform {

QString normaliseLineBreaks(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            out += u'\n';
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

// A box sizes itself to its text and buttons, and the desktop cuts a title longer than its title
// bar ("Ta...6"). The bar's face is the desktop's own: room for the title in the bold face of
// the box, with the bar's icon and buttons beside it. Added last, as an item of the box's own
// grid, since the box works out its size from that grid each time it is shown.
void keepTitleWhole(QMessageBox& box, const QString& title)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    QFont bold = box.font();
    bold.setBold(true);
    const int bar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    const int width = QFontMetrics(bold).horizontalAdvance(title) + 5 * std::max(bar, 16);
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0,
                  1, grid->columnCount());
}

class QtMessageBoxes final : public MessageBoxService {
public:
    int show(const QString& prompt, int type, const QString& title) override
    {
        QMessageBox box(QApplication::activeWindow());
        // At start-up no window of ours is active yet, and the splash keeps itself above
        // ordinary windows: a box must not open hidden beneath it.
        if (!QApplication::activeWindow())
            box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.setWindowTitle(title);
        box.setText(normaliseLineBreaks(prompt));
        if (type & MB_ICONQUESTION)
            box.setIcon(QMessageBox::Question);
        else if (type & MB_ICONINFORMATION)
            box.setIcon(QMessageBox::Information);
        QAbstractButton* second = nullptr;
        QAbstractButton* first = nullptr;
        switch (type & 0xF) {
        case MB_OKCANCEL:
            first = box.addButton(QMessageBox::Ok);
            second = box.addButton(QMessageBox::Cancel);
            break;
        case MB_YESNO:
            first = box.addButton(QMessageBox::Yes);
            second = box.addButton(QMessageBox::No);
            break;
        default: first = box.addButton(QMessageBox::Ok); break;
        }
        box.setDefaultButton(static_cast<QPushButton*>((type & MB_DEFBUTTON2) && second ? second : first));
        box.setEscapeButton(second ? second : first);
        keepTitleWhole(box, title);
        box.exec();
        switch (box.standardButton(box.clickedButton())) {
        case QMessageBox::Yes: return IDYES;
        case QMessageBox::No: return IDNO;
        case QMessageBox::Cancel: return IDCANCEL;
        default: return IDOK;
        }
    }
};

class QtPointers final : public PointerService {
public:
    Pointer window(const QWidget* w) const override
    {
        return w && w->cursor().shape() == Qt::WaitCursor ? Pointer::Hourglass : Pointer::Default;
    }
    void setWindow(QWidget* w, Pointer p) override
    {
        if (!w)
            return;
        if (p == Pointer::Hourglass)
            w->setCursor(Qt::WaitCursor);
        else
            w->unsetCursor();
    }
    Pointer screen() const override
    {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c && c->shape() == Qt::WaitCursor ? Pointer::Hourglass : Pointer::Default;
    }
    void setScreen(Pointer p) override
    {
        // The pointer is one setting for the whole screen, never a stack: the last one set holds.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        if (p == Pointer::Hourglass)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
};

class QtScreen final : public ScreenService {
public:
    QSize size() const override
    {
        const QScreen* s = QGuiApplication::primaryScreen();
        return s ? s->geometry().size() : QSize(640, 480);
    }
    QRect availableArea() const override
    {
        const QScreen* s = QGuiApplication::primaryScreen();
        return s ? s->availableGeometry() : QRect(0, 0, 640, 480);
    }
};

class QtEventPump final : public EventPump {
public:
    void doEvents() override { QApplication::processEvents(); }
};

template<class Service, class Default> struct Slot {
    Service* current = nullptr;
    Service& get()
    {
        static Default fallback;
        return current ? *current : fallback;
    }
};

Slot<MessageBoxService, QtMessageBoxes> gBoxes;
Slot<PointerService, QtPointers> gPointers;
Slot<ScreenService, QtScreen> gScreen;
Slot<EventPump, QtEventPump> gPump;
Slot<MediaService, QtMedia> gMedia;
Slot<PrintDialogService, QtPrintDialogs> gPrint;
Slot<ProgramStarter, QtPrograms> gPrograms;

} // namespace

MessageBoxService& messageBoxes() { return gBoxes.get(); }
void setMessageBoxes(MessageBoxService* s) { gBoxes.current = s; }
PointerService& pointers() { return gPointers.get(); }
void setPointers(PointerService* s) { gPointers.current = s; }
ScreenService& screen() { return gScreen.get(); }
void setScreen(ScreenService* s) { gScreen.current = s; }
EventPump& eventPump() { return gPump.get(); }
void setEventPump(EventPump* s) { gPump.current = s; }
MediaService& media() { return gMedia.get(); }
void setMedia(MediaService* s) { gMedia.current = s; }
PrintDialogService& printDialogs() { return gPrint.get(); }
void setPrintDialogs(PrintDialogService* s) { gPrint.current = s; }
ProgramStarter& programs() { return gPrograms.get(); }
void setPrograms(ProgramStarter* s) { gPrograms.current = s; }

int MsgBox(const QString& prompt, int type, const QString& title)
{
    return messageBoxes().show(prompt, type, title.isEmpty() ? kAppTitle : title);
}

QPoint keptOnScreen(const QPoint& topLeft, const QSize& outer)
{
    const QRect area = screen().availableArea();
    // Past the right or lower edge first, then back to the left and upper edges, which win.
    const int left = std::max(area.left(), std::min(topLeft.x(), area.left() + area.width() - outer.width()));
    const int top = std::max(area.top(), std::min(topLeft.y(), area.top() + area.height() - outer.height()));
    return {left, top};
}

QPoint centredOnScreen(const QSize& outer)
{
    const QSize s = screen().size();
    return keptOnScreen({(s.width() - outer.width()) / 2, (s.height() - outer.height()) / 2}, outer);
}

} // namespace platform
