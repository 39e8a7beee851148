/*
 * Shows a modeless search window with a query, a list of results and a count, and paints each
 * result as two lines with its matches marked. No search runs here: opening a row and stepping to
 * another match leave as signals. An event filter sees the keys of the query and the list before
 * those widgets do, and the dialog's own handler takes F3. The delegate draws from the items' data
 * roles, so whoever fills the list must set the title, document, line and marks.
 */
#include "ui/find_all_window.h"

#include "ui/window_setup.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>

namespace {
// Matches use fixed colours instead of the palette's, so they stay readable on a selected row and
// in a dark theme.
const QColor kYellow(255, 255, 0);
const QColor kBlack(0, 0, 0);
} // namespace

FindAllWindow::FindAllWindow(QWidget* parent) : QDialog(parent, window_setup::dialogFrame())
{
    setObjectName(QStringLiteral("FindAll"));
    setWindowTitle(QStringLiteral("Find in All Games"));
    setModal(false);

    label = new QLabel(QStringLiteral("Find &what:"), this);
    label->setObjectName(QStringLiteral("FindAllLabel"));
    textBox = new QLineEdit(this);
    textBox->setObjectName(QStringLiteral("FindAllText"));
    textBox->setAccessibleName(QStringLiteral("Find what"));
    textBox->setAccessibleDescription(QStringLiteral(
        "Words to find in every game's texts; \"a phrase\" in quotes, word* for words that begin so"));
    // The buddy makes the label's mnemonic, Alt+W, move the focus to the query.
    label->setBuddy(textBox);
    findButton = new QPushButton(QStringLiteral("&Find"), this);
    findButton->setObjectName(QStringLiteral("FindAllFind"));
    // As the default button it is pressed by Enter in the query.
    findButton->setDefault(true);
    results = new QListWidget(this);
    results->setObjectName(QStringLiteral("FoundList"));
    results->setAccessibleName(QStringLiteral("Matching documents"));
    results->setAccessibleDescription(
        QStringLiteral("Best first: the game, the document and its first matching line"));
    // A view doesn't own its delegate, so the list is made its parent to have it deleted.
    results->setItemDelegate(new FoundRowDelegate(results));
    // The list may measure one row for all of them, which holds because sizeHint depends on the
    // font alone.
    results->setUniformItemSizes(true);
    results->setSelectionMode(QAbstractItemView::SingleSelection);
    results->installEventFilter(this);
    textBox->installEventFilter(this);
    countLine = new QLabel(this);
    countLine->setObjectName(QStringLiteral("FoundCount"));
    countLine->setAccessibleDescription(QStringLiteral("Matches found"));
    countLine->setWordWrap(true);
    window_setup::setDialogLook(this, {findButton, results}, {label, countLine});

    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(textBox, 0, 1);
    grid->addWidget(findButton, 0, 2);
    grid->addWidget(results, 1, 0, 1, 3);
    grid->addWidget(countLine, 2, 0, 1, 3);
    // Spare width goes to the query's column and spare height to the list.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    setTabOrder(textBox, findButton);
    setTabOrder(findButton, results);
    resize(480, 360);
    // Asked for again while it is open: back to the query.
    auto* again = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), this);
    connect(again, &QShortcut::activated, this, [this] {
        textBox->setFocus();
        textBox->selectAll();
    });

    // A double click sends the same signal as Enter on a row, with the row's number.
    connect(results, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { emit rowOpened(results->row(item)); });
}

bool FindAllWindow::eventFilter(QObject* watched, QEvent* e)
{
    // Down from the query goes on into the results, as Tab does.
    if (watched == textBox && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier && results->count() > 0) {
            // A row chosen earlier stays current; the first is taken only when there is none.
            results->setFocus(Qt::TabFocusReason);
            if (results->currentRow() < 0)
                results->setCurrentRow(0);
            return true;
        }
    }
    // Enter on a row opens it; it must not also press the default button.
    if (watched == results && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Return and the keypad's Enter are separate keys. With no current row the key goes on as
        // usual.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && results->currentRow() >= 0) {
            emit rowOpened(results->currentRow());
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void FindAllWindow::keyPressEvent(QKeyEvent* e)
{
    // Shift is masked out before the test, so F3 and Shift+F3 pass but Ctrl+F3 does not. The
    // signal carries true when Shift is held.
    if (e->key() == Qt::Key_F3 && (e->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier) {
        emit nextMatchRequested(e->modifiers() & Qt::ShiftModifier);
        e->accept();
        return;
    }
    // Escape rejects, which hides a modeless window; the document shown stays as it is.
    QDialog::keyPressEvent(e);
}

void FoundRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The style draws the background, selection and focus; with its text left in, it would also
    // draw that under the two lines painted below.
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const bool selected = opt.state & QStyle::State_Selected;
    const QColor ink =
        selected ? opt.palette.color(QPalette::HighlightedText) : opt.palette.color(QPalette::Text);
    const QRect r = opt.rect.adjusted(4, 2, -4, -2);
    QFont bold = opt.font;
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    const QFontMetrics plainMetrics(opt.font);
    painter->save();
    painter->setClipRect(r);

    // The game, then the document.
    const QString document = QStringLiteral(" \u2013 ") + index.data(FindAllWindow::DocumentRole).toString();
    const int documentWidth = plainMetrics.horizontalAdvance(document);
    // The document name keeps its full width and the title is shortened to what remains: in 300
    // pixels with a name of 120, the title gets 180. A name wider than the row leaves 0 and is cut
    // by the clip.
    const QString title = boldMetrics.elidedText(index.data(FindAllWindow::TitleRole).toString(),
                                                 Qt::ElideRight, std::max(0, r.width() - documentWidth));
    painter->setPen(ink);
    painter->setFont(bold);
    // drawText takes a baseline, not a top. Both fonts use the bold ascent so that they stand on
    // one line.
    const int firstBase = r.top() + boldMetrics.ascent();
    painter->drawText(r.left(), firstBase, title);
    painter->setFont(opt.font);
    painter->drawText(r.left() + boldMetrics.horizontalAdvance(title), firstBase, document);

    // The line, its matches in bold on yellow.
    const QString line = index.data(FindAllWindow::LineRole).toString();
    // Each mark is a start in x and a length in y, counted in characters of the line.
    const QList<QPoint> marks = index.data(FindAllWindow::MarksRole).value<QList<QPoint>>();
    const int secondTop = r.top() + boldMetrics.height() + 1;
    const int secondBase = secondTop + boldMetrics.ascent();
    int x = r.left();
    qsizetype at = 0;
    // Draws one stretch in its own font and moves x past it. Once x is beyond the right edge it no
    // longer moves, so the rest of a long line costs no measuring.
    const auto piece = [&](qsizetype from, qsizetype to, bool mark) {
        if (to <= from || x > r.right())
            return;
        const QString part = line.mid(from, to - from);
        const QFontMetrics& m = mark ? boldMetrics : plainMetrics;
        const int width = m.horizontalAdvance(part);
        if (mark) {
            painter->fillRect(QRect(x, secondTop, width, boldMetrics.height()), kYellow);
            painter->setPen(kBlack);
            painter->setFont(bold);
        } else {
            painter->setPen(ink);
            painter->setFont(opt.font);
        }
        painter->drawText(x, secondBase, part);
        x += width;
    };
    for (const QPoint& m : marks) {
        // Marks are expected in ascending order. Clamping to the end of the last one keeps text
        // from being drawn twice: marks (3,4) and (5,6) in a line of 20 give 3 to 7, then 7 to 11.
        // Marks past the line's end shrink to nothing.
        const qsizetype start = std::clamp<qsizetype>(m.x(), at, line.size());
        const qsizetype end = std::clamp<qsizetype>(qsizetype(m.x()) + m.y(), start, line.size());
        piece(at, start, false);
        piece(start, end, true);
        at = end;
    }
    // The rest after the last mark, or the whole line when there are no marks.
    piece(at, line.size(), false);
    painter->restore();
}

QSize FoundRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    QFont bold = option.font;
    bold.setBold(true);
    // Must stay in step with paint, which uses two bold heights, 1 pixel between them and 2 at top
    // and bottom. A bold height of 16 gives 38, of which paint needs 37.
    return QSize(200, 2 * QFontMetrics(bold).height() + 6);
}
