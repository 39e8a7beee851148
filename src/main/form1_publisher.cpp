// The main window's side of the publisher picker: the List menu's "by Publisher", the one-time
// build of the picker's list from the whole table, and what a pick does to the game list.
#include "main/form1.h"

#include "catalogue/data_control.h"
#include "common/app_values.h"
#include "common/contracts.h"
#include "dialogs/form4.h"
#include "platform/pointer.h"

#include <QAction>
#include <QListWidget>
#include <QSignalBlocker>

using namespace common;
using platform::Pointer;

namespace {
// The entry selected when the list is first shown.
constexpr int kFirstSelection = 36;
} // namespace

void Form1::connectPublisher() { connect(ui.Publisher, &QAction::triggered, this, &Form1::Publisher_Click); }

Form4* Form1::publisherPicker() const { return qobject_cast<Form4*>(m_form4.data()); }

void Form1::Publisher_Click()
{
    Form4* picker = publisherPicker();
    if (PublishersLoaded == 1 && picker) {
        // Built once a run: the same entries, and the selection the user left.
        picker->showInFront();
    } else {
        platform::pointers().setScreen(Pointer::Hourglass);
        if (!picker) {
            picker = new Form4(this);
            connect(picker, &Form4::picked, this, &Form1::pickPublisher);
            setPublisherPicker(picker);
        }
        buildPublisherList(picker);
        // Shown before the selection, so that the list scrolls to it.
        picker->showInFront();
        picker->selectEntry(kFirstSelection);
    }
    PublishersLoaded = 1;
    platform::pointers().setScreen(Pointer::Default);
    ResetButtons();
}

void Form1::buildPublisherList(Form4* picker)
{
    // Data1 ends past the last row of the whole table, where there is no record to show. The
    // bound labels keep the game the main window shows, so that they, the title box and the
    // document buttons still agree; the next query or selection moves them again.
    const QSignalBlocker quiet(Data1);
    Data1->refresh();
    picker->ui.List2->clear();
    Data1->setRecordSource(kTable);
    Data1->refresh();
    QStringList publishers;
    while (!Data1->eof()) {
        if (const auto publisher = Data1->field(9))
            publishers << *publisher;
        Data1->moveNext();
    }
    // One append for the whole table: the list lays itself out once, not per entry.
    picker->ui.List2->addItems(publishers);
}

void Form1::pickPublisher(const QString& publisher)
{
    Data1->setRecordSource(publisherSource(publisher));
    Data1->refresh();
    ui.List1->clear();
    ListFill();
    if (Form4* picker = publisherPicker())
        picker->hide();
    setListHeading(QStringLiteral("Games By ") + publisher);
    ui.Allgame->setChecked(false);
    selectFirstEntry();
}
