#pragma once
#include <QDialog>
#include <QStyledItemDelegate>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The modeless "Find in All Games" window: teal like the program's other dialogs, a text box,
// a default button, the list of matching documents and the line that counts them.
class FindAllWindow : public QDialog {
    Q_OBJECT

public:
    explicit FindAllWindow(QWidget* parent = nullptr);

    // What a result row holds besides its accessible text.
    enum Role {
        TitleRole = Qt::UserRole + 1, // the game's title as shown
        DocumentRole, // "Overview", "Walkthrough", "Cheats" or "Utility"
        LineRole, // the first matching line, or its part around the match
        MarksRole, // QList<QPoint>: start and length of each match in the line
    };

    QLabel* label;
    QLineEdit* textBox;
    QPushButton* findButton;
    QListWidget* results;
    QLabel* countLine;

signals:
    // Enter on a row, or a double click.
    void rowOpened(int row);
    // F3 (forward) or Shift+F3 (backward): the next match in the document opened.
    void nextMatchRequested(bool backwards);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

// Draws a result row in two lines: the game and the document, then the line with its matches
// marked.
class FoundRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
