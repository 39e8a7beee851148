/*
 * Lists game titles through a flat, read-only model that holds them in one QStringList. GameList
 * passes clear and append to that model, whose reset and insert notices keep the view in step with
 * the list. The view is given shortened titles through data(), while title() reads the whole
 * string from the same list.
 */
#include "ui/game_list.h"

#include "ui/form1_window.h"

#include <QAbstractListModel>
#include <QItemSelectionModel>

class GameListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // Entries have no children; only the invalid root index has rows.
        return parent.isValid() ? 0 : int(m_titles.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_titles.size())
            return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return Form1Window::shownPart(m_titles.at(index.row()));
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

    void clear()
    {
        if (m_titles.isEmpty())
            return;
        // A reset makes a plain QItemSelectionModel drop its selection and current index without
        // emitting selectionChanged.
        beginResetModel();
        m_titles = QStringList();
        endResetModel();
    }

    void append(QStringList titles)
    {
        if (titles.isEmpty())
            return;
        if (m_titles.isEmpty()) {
            // Into an empty list the titles are taken over, not copied.
            beginResetModel();
            m_titles = std::move(titles);
            endResetModel();
            return;
        }
        const int first = int(m_titles.size());
        // The last row is inclusive: with 3 titles held and 2 added, rows 3 to 4 are announced.
        // The list may grow only between the begin and end calls.
        beginInsertRows({}, first, first + int(titles.size()) - 1);
        m_titles += titles;
        endInsertRows();
    }

    const QStringList& titles() const { return m_titles; }

private:
    QStringList m_titles;
};

GameList::GameList(QWidget* parent) : QListView(parent), m_model(new GameListModel(this))
{
    setModel(m_model);
    // Lets the view measure one entry and use that size for the rest, which matters with very long
    // lists.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit entryClicked(index.row());
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &GameList::entrySelectionChanged);
}

void GameList::setSelectionModel(QItemSelectionModel* selectionModel)
{
    // A replaced selection model is not deleted by the view, so it could go on reporting changes
    // if it stayed connected.
    if (QItemSelectionModel* old = this->selectionModel())
        disconnect(old, &QItemSelectionModel::selectionChanged, this, &GameList::entrySelectionChanged);
    QListView::setSelectionModel(selectionModel);
    connect(selectionModel, &QItemSelectionModel::selectionChanged, this, &GameList::entrySelectionChanged);
}

void GameList::clear() { m_model->clear(); }

void GameList::append(QStringList titles) { m_model->append(std::move(titles)); }

int GameList::count() const { return int(m_model->titles().size()); }

QString GameList::text(int row) const
{
    // The range check comes first because at() must not be given a row outside the list.
    return row >= 0 && row < count() ? Form1Window::shownPart(m_model->titles().at(row)) : QString();
}

QString GameList::title(int row) const
{
    return row >= 0 && row < count() ? m_model->titles().at(row) : QString();
}

// With no current entry the index is invalid, and its row is -1.
int GameList::currentRow() const { return currentIndex().row(); }

void GameList::setCurrentRow(int row)
{
    selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::ClearAndSelect);
}

bool GameList::isSelected(int row) const
{
    return row >= 0 && row < count() && selectionModel()->isSelected(m_model->index(row));
}

QRect GameList::entryRect(int row) const { return visualRect(m_model->index(row)); }

void GameList::scrollToRow(int row) { scrollTo(m_model->index(row)); }
