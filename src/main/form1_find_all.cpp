// Find in all games: the window, and a document it found shown as the list and its button
// would show it, its first match marked as the Find window marks one.
#include "main/form1.h"

#include "common/all_games_index.h"
#include "common/app_values.h"
#include "common/contracts.h"
#include "dialogs/find_all.h"
#include "files/text_file.h"
#include "platform/message_box.h"
#include "platform/screen.h"
#include "ui/document_view.h"
#include "ui/window_setup.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>

using namespace common;

void Form1::connectFindAll()
{
    // In Text6's context menu after Find..., its keys answered wherever the focus stands here.
    m_findAllAction = new QAction(QStringLiteral("Find in All &Games..."), ui.Text6);
    m_findAllAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    m_findAllAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_findAllAction, &QAction::triggered, this, &Form1::showFindAll);
    const QList<QAction*> actions = ui.Text6->actions();
    const qsizetype find = actions.indexOf(m_reading.find);
    ui.Text6->insertAction(find >= 0 && find + 1 < actions.size() ? actions[find + 1] : nullptr,
                           m_findAllAction);
}

FindAll* Form1::findAllWindow() const { return m_findAll; }

void Form1::showFindAll()
{
    if (!m_findAll) {
        m_findAll = new FindAll(this);
        connect(m_findAll, &FindAll::documentOpened, this, &Form1::openFound);
        connect(m_findAll, &FindAllWindow::nextMatchRequested, this, [this](bool backwards) {
            if (m_foundQuery)
                findFoundAgain(backwards);
        });
        // Beside the main window where the screen has room, else in the screen's lower right
        // corner, over the list rather than the text a row opens; placed again once its whole
        // frame is known.
        const auto place = [this](const QSize& outer) {
            const QRect main = frameGeometry();
            const QRect area = platform::screen().availableArea();
            QPoint at(main.right() + 8, main.top());
            if (at.x() + outer.width() > area.right() + 1)
                at.setX(main.left() - outer.width() - 8);
            if (at.x() < area.left())
                at = QPoint(area.right() + 1 - outer.width(), area.bottom() + 1 - outer.height());
            return platform::keptOnScreen(at, outer);
        };
        new window_setup::PlaceWhenShown(m_findAll, place, window_setup::PlaceWhenShown::When::FirstShow);
    }
    m_findAll->show();
    m_findAll->raise();
    m_findAll->activateWindow();
    m_findAll->textBox->setFocus();
    m_findAll->textBox->selectAll();
}

void Form1::openFound(const QString& title, DocumentKind kind, const catalogue::TextQuery& query)
{
    const auto entryOf = [this, &title] {
        for (int i = 0; i < ui.List1->count(); ++i)
            if (ui.List1->title(i) == title)
                return i;
        return -1;
    };
    int entry = entryOf();
    if (entry < 0) {
        // Not in the list on show, which so is no list of all games: that list first, as
        // the List menu would show it.
        ui.Allgame->setChecked(false);
        Allgame_Click();
        entry = entryOf();
    }
    if (entry < 0)
        return;
    if (ui.List1->currentRow() == entry && ui.List1->isSelected(entry))
        List1_Click(); // shown again, as a click on the selected entry does
    else
        ui.List1->setCurrentRow(entry);
    ui.List1->scrollToRow(entry);

    qsizetype from = 0;
    switch (kind) {
    case DocumentKind::Overview:
        // What a click on the list shows: the overview under its heading, no button chosen.
        setHeading(QStringLiteral("Overview"));
        ResetButtons();
        break;
    case DocumentKind::Walkthrough: Command3D1_Click(); break;
    case DocumentKind::Cheats: Command3D2_Click(); break;
    case DocumentKind::Utility: {
        Command3D3_Click();
        // The match is looked for in the description, not in the lines above it.
        const auto description = files::readAssembledText(
            files::DosPath(CdRoot + kUtilityDir + value(ui.Label16) + kUtilityDescription + kTextExt));
        from = std::max<qsizetype>(0, ui.Text6->textLength() - description.text.size());
        break;
    }
    }
    m_foundQuery = query;
    DocumentView* view = ui.Text6;
    if (const auto hit = catalogue::nextMatch(view->text(), query, from)) {
        view->setSelection(hit->start, hit->length);
        view->scrollToOffset(hit->start);
    }
}

bool Form1::findFoundAgain(bool backwards)
{
    if (!m_foundQuery)
        return false;
    DocumentView* view = ui.Text6;
    const QString text = view->text();
    const bool marked = view->selectionLength() > 0;
    std::optional<catalogue::TextSpan> hit;
    // On from the match on show, round the end (or the start) once, as the Find window goes.
    if (backwards) {
        hit = catalogue::previousMatch(text, *m_foundQuery, marked ? view->selectionStart() : text.size());
        if (!hit)
            hit = catalogue::previousMatch(text, *m_foundQuery, text.size());
    } else {
        hit = catalogue::nextMatch(text, *m_foundQuery, marked ? view->selectionStart() + 1 : 0);
        if (!hit)
            hit = catalogue::nextMatch(text, *m_foundQuery, 0);
    }
    if (!hit) {
        view->setSelection(0, 0);
        platform::MsgBox(QStringLiteral("Cannot find \"") + m_foundQuery->text() + QStringLiteral("\""));
        return true;
    }
    view->setSelection(hit->start, hit->length);
    view->scrollToOffset(hit->start);
    return true;
}
