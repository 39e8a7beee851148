#pragma once
#include <QAccessibleWidget>

class DocumentView;

// What a screen reader sees of a DocumentView: read-only multi-line text, as Qt shows a
// read-only QPlainTextEdit, with the text interface over the value as shown ('\n' for every
// line end). Every answer comes from the view's line tables and lays out at most the lines on
// screen or the one line asked about, and none needs the focus.
class DocumentViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit DocumentViewAccessible(DocumentView* view);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;

    // QAccessibleTextInterface, in offsets into the shown text.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    DocumentView* view() const;
    // The unit holding a shown offset, as [start, end) of the shown text.
    std::pair<int, int> unitAt(int offset, QAccessible::TextBoundaryType type) const;
};

// For QAccessible::installFactory.
QAccessibleInterface* documentViewAccessibleFactory(const QString& className, QObject* object);
