/*
 * Turns menu picks, list clicks and document buttons into queries on Data1 and texts in Text6. A
 * listing sets a record source, refreshes Data1, empties List1 and lets ListFill walk the rows
 * into it. A click in the list finds the record by title; the labels bound to Data1 then hold the
 * names of its text files, which List1_Click and the button handlers read. Form_Load goes through
 * the same chain at start-up with the whole catalogue.
 */
#include "main/form1.h"

#include "catalogue/data_control.h"
#include "common/app_values.h"
#include "common/config.h"
#include "common/contracts.h"
#include "dialogs/form6.h"
#include "files/dos_path.h"
#include "files/text_file.h"
#include "files/windows_1252.h"
#include "main/form1_focus.h"
#include "main/form3.h"
#include "platform/media.h"
#include "platform/message_box.h"
#include "platform/pointer.h"
#include "platform/screen.h"
#include "ui/document_view.h"
#include "ui/ss_command.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QTextEdit>

using namespace common;
using platform::Pointer;

namespace {

const QColor kBlack(0, 0, 0);
const QColor kBlue(0, 0, 255);

QString tooLargeMessage(const QString& name)
{
    // arg() binds to the literal alone, before name is joined on, so a percent sign in name is
    // left as it is. The limit of 64 * 1024 * 1024 bytes divides to 64.
    return name + QStringLiteral(" file is too large to show (more than %1 MB)")
                      .arg(files::kMaxTextFileBytes / (qint64{1024} * 1024));
}

// Restores a window's pointer when the routine that set the hourglass returns by any path.
class WindowHourglass {
public:
    // The old pointer is read in the initializer list, before the body replaces it, so nested uses
    // on one window unwind in turn to what each of them found.
    explicit WindowHourglass(QWidget* w) : m_w(w), m_saved(platform::pointers().window(w))
    {
        platform::pointers().setWindow(w, Pointer::Hourglass);
    }
    ~WindowHourglass() { platform::pointers().setWindow(m_w, m_saved); }
    // A copy would restore the saved pointer a second time, perhaps over one set since.
    WindowHourglass(const WindowHourglass&) = delete;
    WindowHourglass& operator=(const WindowHourglass&) = delete;

private:
    QWidget* m_w;
    Pointer m_saved;
};

} // namespace

Form1::Form1(QWidget* parent) : Form1Window(parent)
{
    connectHandlers();
    connectReading();
    connectFindAll();
}

Form1::~Form1() = default;

void Form1::connectHandlers()
{
    m_focus = new Form1Focus(
        {this, ui.List1, {ui.Text1, ui.Text2, ui.Text6}, {ui.Command3D1, ui.Command3D2, ui.Command3D3}},
        {[this] { List1_Click(); }, [this] { setHeading(QStringLiteral("Overview")); },
         [this](SSCommand* b) { setLook(b, false); }},
        this);

    const std::pair<QAction*, QString> categories[] = {
        {ui.Action, QStringLiteral("Action")},         {ui.Adventure, QStringLiteral("Adventure")},
        {ui.Arcade, QStringLiteral("Arcade")},         {ui.Mind, QStringLiteral("Mind")},
        {ui.Puzzle, QStringLiteral("Puzzle")},         {ui.Role_playing, QStringLiteral("Role Playing")},
        {ui.Simulation, QStringLiteral("Simulation")}, {ui.Sports, QStringLiteral("Sports")},
        {ui.Strategy, QStringLiteral("Strategy")},
    };
    for (const auto& [item, value] : categories) {
        // The lambda keeps its own copy of the text, since the table is local and gone by the time
        // an item is triggered.
        connect(item, &QAction::triggered, this, [this, value = value] {
            // ListCategory leaves the mark alone. Were it still set here, Allgame_Click would
            // return at once and the full list could not be brought back.
            ui.Allgame->setChecked(false);
            ListCategory(value);
        });
    }
    connect(ui.dos, &QAction::triggered, this,
            [this] { OperatingSystem_Click(QStringLiteral("DOS Games"), kDosSource); });
    connect(ui.Windows, &QAction::triggered, this, [this] {
        OperatingSystem_Click(QStringLiteral("Windows") + QStringLiteral(" Games"), kWinSource);
    });
    // A click toggles a checkable item before it is handled; the mark is ours to set.
    connect(ui.Allgame, &QAction::triggered, this, [this](bool checkedNow) {
        // Undoing the toggle gives Allgame_Click the state from before the click. An unmarked item
        // arrives with checkedNow true, goes back to false, and the list is loaded; a marked one
        // goes back to true and nothing is reloaded. setChecked() does not emit triggered, so this
        // handler is not entered again.
        ui.Allgame->setChecked(!checkedNow);
        Allgame_Click();
    });
    connect(ui.about, &QAction::triggered, this, &Form1::about_Click);
    connect(ui.exit, &QAction::triggered, this, &Form1::exit_Click);

    connect(ui.Command3D1, &SSCommand::clicked, this, &Form1::Command3D1_Click);
    connect(ui.Command3D2, &SSCommand::clicked, this, &Form1::Command3D2_Click);
    connect(ui.Command3D3, &SSCommand::clicked, this, &Form1::Command3D3_Click);
    connect(ui.Command3D4, &SSCommand::clicked, this, &Form1::Command3D4_Click);
    connectPublisher();
    connectLaunches();
    connectPrint();
    connectCopy();
}

// ---- start-up ------------------------------------------------------------------------------

void Form1::Form_Load()
{
    // In this order. Only ReadConfig speaks of a failure; any other step that fails leaves its
    // part empty (no sound, no catalogue, no list) and the next one runs.
    m_reopenAtPlaces = false;
    StartDir = rtrim(files::currentDirectory().text()).toLower();
    m_splash = new Form3();
    // The splash is deleted by its own closing, and m_splash, a QPointer, then turns null, which
    // is what event() tests.
    m_splash->setAttribute(Qt::WA_DeleteOnClose);
    m_splash->show();
    // Comes before the first use of CdRoot and InstallDir below.
    ReadConfig();
    nameUnreadableCd();
    // The answer is not looked at; the sound plays on while start-up goes on.
    platform::media().mciExecute(QStringLiteral("play ") + CdRoot + kIntroSound);
    Data1->setDatabaseName(InstallDir + kDatabaseFile);
    Data1->setRecordSource(kTable);
    Data1->refresh();
    ListFill();
    selectFirstEntry();
    setListHeading(QStringLiteral("List of Games"));
    setHeading(QStringLiteral("Overview"));
    move(platform::centredOnScreen(frameGeometry().size()));
    PublishersLoaded = 0;
    m_reopenAtPlaces = true;
}

bool Form1::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate && m_splash)
        m_splash->close();
    return Form1Window::event(e);
}

// ---- list fill and catalogue queries -------------------------------------------------------

void Form1::ListFill()
{
    QStringList titles;
    titles.reserve(Data1->rowCount());
    {
        // The bound labels would follow every row of the walk; the final re-read is all they show.
        const QSignalBlocker quiet(Data1);
        // The walk starts at the current row, so callers refresh Data1 first.
        while (!Data1->eof()) {
            // A row without a title is skipped, so a list position need not match a row number;
            // List1_Click therefore looks the record up by title.
            if (const auto title = Data1->field(0))
                titles << *title;
            Data1->moveNext();
        }
    }
    // One append for the whole result: the list lays itself out once, not per entry.
    ui.List1->append(std::move(titles));
    // The walk has left Data1 past its last row. The signal blocker ended with the inner block, so
    // the labels hear of this re-read.
    Data1->refresh();
}

void Form1::setHeading(const QString& t)
{
    ui.FXLabel3->setText(QString());
    ui.FXLabel3->setText(t);
}

void Form1::setListHeading(const QString& t)
{
    ui.Text2->setPlainText(QString());
    ui.Text2->setPlainText(t);
}

void Form1::selectFirstEntry()
{
    if (ui.List1->count() > 0)
        ui.List1->setCurrentRow(0);
}

void Form1::ListCategory(const QString& category)
{
    for (SSCommand* b : {ui.Command3D1, ui.Command3D2, ui.Command3D3})
        b->setForeColor(kBlack);
    setListHeading(category + QStringLiteral(" Games"));
    Data1->setRecordSource(categorySource(category));
    Data1->refresh();
    // ListFill only appends, so the previous result has to go first.
    ui.List1->clear();
    ListFill();
}

void Form1::ResetButtons()
{
    for (SSCommand* b : {ui.Command3D1, ui.Command3D2, ui.Command3D3}) {
        b->setForeColor(kBlack);
        b->setFont3D(SSCommand::Flat);
    }
}

void Form1::OperatingSystem_Click(const QString& heading, const QString& source)
{
    platform::pointers().setScreen(Pointer::Hourglass);
    ui.Allgame->setChecked(false);
    ResetButtons();
    setListHeading(heading);
    Data1->setRecordSource(source);
    Data1->refresh();
    ui.List1->clear();
    ListFill();
    // Set back by hand, unlike WindowHourglass: a return added above this line would leave the
    // hourglass on the whole screen.
    platform::pointers().setScreen(Pointer::Default);
    selectFirstEntry();
}

void Form1::Allgame_Click()
{
    // The mark stands for the whole catalogue being listed, so choosing it again costs no query.
    // The category items and OperatingSystem_Click clear it.
    if (ui.Allgame->isChecked())
        return;
    WindowHourglass hourglass(this);
    ui.Allgame->setChecked(true);
    setHeading(QStringLiteral("Overview"));
    setListHeading(QStringLiteral("List of Games"));
    ui.List1->clear();
    Data1->setRecordSource(kTable);
    Data1->refresh();
    ListFill();
    selectFirstEntry();
}

// ---- record view ---------------------------------------------------------------------------

void Form1::List1_Click()
{
    const int entry = ui.List1->currentRow();
    if (entry < 0)
        return;
    // No match leaves the current record, and so the labels, as they were.
    Data1->findFirst(titleCriterion(ui.List1->title(entry)));
    // Read after findFirst(), because the label follows the current record; read earlier, it would
    // name the previous game's overview.
    const QString overview = rtrim(value(ui.Label7));
    ui.Text1->setPlainText(QString());
    ui.Text1->setPlainText(shownPart(value(ui.Label5)));
    setText6(QString());
    // An unreadable overview is no error worth a box: the text box says so instead.
    files::TextBytes file;
    const QString path = CdRoot + kOverviewDir + overview + kTextExt;
    // With no name in the record the disk is not touched: file keeps its initial status, Missing,
    // and the apology below is shown.
    if (!overview.isEmpty())
        file = files::readAssembledBytes(files::DosPath(path));
    // TooLarge ends in the same apology as Missing here, whereas readDocument() tells the two
    // apart. Moving the file picks the showDocument() overload that takes bytes, so the text is
    // not decoded here.
    if (file.status == files::TextRead::Ok)
        showDocument(std::move(file), path);
    else
        setText6(QStringLiteral("\r\nSorry, no overview available."));
    ui.Command3D1->setEnabled(!value(ui.Label14).isEmpty());
    ui.Command3D2->setEnabled(!value(ui.Label15).isEmpty());
    ui.Command3D3->setEnabled(!value(ui.Label16).isEmpty());
    // The button belongs to the utility of the record just left; Command3D3_Click brings it back.
    ui.Command3D4->setVisible(false);
}

QString Form1::text6() const { return ui.Text6->text(); }

void Form1::setText6(const QString& value)
{
    // Has to run while the old document is still in the box, since its reading place is lost with
    // the text.
    leavePlace();
    ui.Text6->setText(value);
}

std::optional<files::TextBytes> Form1::readDocument(const QString& name)
{
    // name carries the directory below the CD root but no extension, and the failure boxes show it
    // in that form.
    files::TextBytes file = files::readAssembledBytes(files::DosPath(CdRoot + name + kTextExt));
    switch (file.status) {
    case files::TextRead::Ok: return file;
    case files::TextRead::TooLarge: platform::MsgBox(tooLargeMessage(name)); break;
    case files::TextRead::Missing:
        platform::MsgBox(QStringLiteral("cannot find ") + name + QStringLiteral(" file"));
        break;
    }
    return std::nullopt;
}

void Form1::LoadTextFile(const QString& name)
{
    WindowHourglass hourglass(this);
    // After a failure nothing is written: the document buttons have already emptied the box, and
    // it stays so under the new heading.
    if (auto file = readDocument(name))
        showDocument(std::move(*file), CdRoot + name + kTextExt);
}

// ---- documents -----------------------------------------------------------------------------

void Form1::setLook(SSCommand* button, bool selected)
{
    button->setForeColor(selected ? kBlue : kBlack);
    button->setFont3D(selected ? SSCommand::InsetLight : SSCommand::Flat);
}

void Form1::selectDocumentButton(SSCommand* chosen)
{
    setLook(chosen, true);
    for (SSCommand* b : {ui.Command3D1, ui.Command3D2, ui.Command3D3})
        if (b != chosen)
            setLook(b, false);
}

void Form1::Command3D1_Click()
{
    setHeading(QStringLiteral("Walkthrough"));
    setText6(QString());
    selectDocumentButton(ui.Command3D1);
    LoadTextFile(kWalkthruDir + value(ui.Label14));
}

void Form1::Command3D2_Click()
{
    selectDocumentButton(ui.Command3D2);
    setHeading(QStringLiteral("Cheats\\Hints"));
    setText6(QString());
    LoadTextFile(kCheatDir + value(ui.Label15));
}

void Form1::Command3D3_Click()
{
    setHeading(QStringLiteral("Utility"));
    setText6(QString());
    selectDocumentButton(ui.Command3D3);
    // Stays on show if the description cannot be read; otherwise ShowUtilityInfo replaces it with
    // its own header and the description.
    setText6(QStringLiteral("The Utility Files are located on the CD in the following directory : \r\n"));
    ShowUtilityInfo(kUtilityDir + value(ui.Label16) + kUtilityDescription);
    ui.Command3D4->setVisible(true);
}

void Form1::ShowUtilityInfo(const QString& name)
{
    WindowHourglass hourglass(this);
    const auto description = readDocument(name);
    if (!description)
        return;
    const QString header =
        QStringLiteral("\r\nThe Utility files are located on the CD-ROM under the directory : ") +
        files::toUpperWindows1252(CdRoot + kUtilityDir + value(ui.Label16)) +
        QStringLiteral("\r\n ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\r\nDescription :\r\n~~~~~~~~");
    // The header shifts every offset, so the line breaks found while reading no longer fit; the
    // text is decoded and passed on without them. No line end is needed at the join, because an
    // assembled text puts CR LF before each line: "~~~~~~~~" is followed by "\r\n" and the first
    // line. An empty description leaves the header alone.
    showDocument(header + files::decodeWindows1252(description->text), CdRoot + name + kTextExt);
}

void Form1::Command3D4_Click()
{
    UtilityDir = files::toUpperWindows1252(trimBlanks(value(ui.Label16)));
    // Loaded afresh each time, as a closed form is.
    delete m_form6;
    m_form6 = new Form6(this);
    m_form6->ui.Text1->setText(QString());
    m_form6->ui.Text1->setText(Form6::defaultDestination());
    m_form6->setFileListPath(CdRoot + kUtilityDir + UtilityDir);
    m_form6->setFileListPattern(QStringLiteral("*.*"));
    const int outcome = m_form6->exec();
    // Hidden after a copy or a cancel; closing the copier through its frame leaves it shown.
    if (outcome == Form6::Copied || outcome == Form6::Cancelled)
        ui.Command3D4->setVisible(false);
}

bool Form1::eventFilter(QObject* watched, QEvent* e)
{
    // A scroll area gets its wheel events through the viewport, not the widget itself. Returning
    // true ends the event here, so a turn that readingWheel() has used does not scroll the text as
    // well.
    if (watched == ui.Text6->viewport() && readingWheel(e))
        return true;
    return Form1Window::eventFilter(watched, e);
}

bool Form1::focusNextPrevChild(bool next)
{
    // Qt's own tab order is asked only when m_focus declines the move.
    return m_focus->moveOn(next) || Form1Window::focusNextPrevChild(next);
}

// ---- about and exit ------------------------------------------------------------------------

void Form1::about_Click()
{
    const QString cr = QStringLiteral("\r");
    platform::MsgBox(QStringLiteral("     The Tarvolin CD '96   ") + cr +
                         QStringLiteral("      Copyright (c) 1995-1996 Norvessa Interactive Ltd.   ") + cr +
                         cr + QStringLiteral("      Norvessa Interactive Ltd.   ") + cr +
                         QStringLiteral("      27 Kestrel Lane, Suite 4   ") + cr +
                         QStringLiteral("      Port Alder, Nova Brava   ") + cr +
                         QStringLiteral("      NB 40217   ") + cr +
                         QStringLiteral("      Republic of Veloria   ") + cr + cr,
                     platform::MB_OK, QStringLiteral("About The Tarvolin CD '96"));
}

void Form1::exit_Click()
{
    // The second button, No, is the default, so pressing Enter at once keeps the program running.
    const int answer = platform::MsgBox(
        QStringLiteral("Are you sure you want to Exit ?"),
        platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2, QStringLiteral("Exit"));
    if (answer == platform::IDYES)
        close();
}

void Form1::closeEvent(QCloseEvent* e)
{
    // However the window closes, the program ends with it: the picker, the splash and any
    // hidden window (a progress window left after a cancelled print dialog) go too, so the
    // application's last-window rule ends the run.
    leavePlace();
    if (m_form4)
        m_form4->close();
    // The list is a copy, and a window that deletes itself on closing does so later from the event
    // loop, so the pointers hold for the whole walk. This window is left out because it is already
    // closing.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isWindow() && !qobject_cast<QMenu*>(w))
            w->close();
    e->accept();
}
