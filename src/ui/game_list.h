#pragma once
#include <QListView>
#include <QStringList>

class GameListModel;

// List1: a single-selection list box of game titles. The titles are kept as one list of
// strings, read by the view only for the entries on screen, so that a catalogue of 100,000
// games is listed without an object per entry. An entry shows the start of a huge title and
// keeps the whole of it, which the record view searches. A screen reader sees a list whose
// items are named by the titles they show.
class GameList : public QListView {
    Q_OBJECT

public:
    explicit GameList(QWidget* parent = nullptr);

    void clear();
    // Appends the titles, in order, in one step: the list lays itself out once, not per entry.
    void append(QStringList titles);
    int count() const;
    // What the entry at `row` shows, and its whole title.
    QString text(int row) const;
    QString title(int row) const;

    // The current entry, or -1; setting it selects it (and only it), as a list box does.
    int currentRow() const;
    void setCurrentRow(int row);
    bool isSelected(int row) const;
    // The entry's box in viewport coordinates; scrolls an entry into sight.
    QRect entryRect(int row) const;
    void scrollToRow(int row);

    // Follows a selection model set later (a stricter one), as it did the first.
    void setSelectionModel(QItemSelectionModel* selectionModel) override;

signals:
    // The selection changed, by the mouse, a key or the program.
    void entrySelectionChanged();
    // The entry at `row` was clicked (the button let go over it).
    void entryClicked(int row);

private:
    GameListModel* m_model;
};
