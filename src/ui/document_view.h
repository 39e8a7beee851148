#pragma once
#include <QAbstractScrollArea>
#include <QString>
#include <vector>

// A read-only text box for texts of any size. Its value is the text exactly as set, CR LF pairs
// included; it shows the lines word-wrapped to its width. Only the lines on screen are laid out,
// and the vertical scroll bar counts lines, so setting a 10 MB text costs one scan for line ends.
class DocumentView : public QAbstractScrollArea {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    explicit DocumentView(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    // The text as lines joined by '\n' (what a plain-text widget would hand back).
    QString toPlainText() const;
    qsizetype lineCount() const { return qsizetype(m_lineStarts.size()); }
    int firstVisibleLine() const;

    // A highlighted range of the value (a found word); a new text clears it.
    void setSelection(qsizetype start, qsizetype length);
    qsizetype selectionStart() const { return m_selStart; }
    qsizetype selectionLength() const { return m_selLength; }
    // Scrolls so that the line holding this offset of the value is on screen.
    void scrollToOffset(qsizetype offset);
    // The shown line (as counted by the scroll bar) holding an offset of the value.
    qsizetype lineAt(qsizetype offset) const;

signals:
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QString line(qsizetype i) const;
    void updateScrollRange();

    QString m_text;
    std::vector<qsizetype> m_lineStarts;  // each line's first character
    std::vector<qsizetype> m_lineEnds;    // one past its last (before the line end)
    qsizetype m_selStart = 0;
    qsizetype m_selLength = 0;
};
