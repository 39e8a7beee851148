#pragma once
#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QByteArray>
#include <QByteArrayView>
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

class QTextLayout;

// A read-only text box for texts of any size. Its value is the text exactly as set, CR LF pairs
// included; it shows the lines word-wrapped to its width. Only the lines on screen are laid out,
// and the vertical scroll bar counts lines, so setting a 10 MB text costs one scan for line ends.
class DocumentView : public QAbstractScrollArea {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    explicit DocumentView(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    // The same for a text whose only line ends are the CR LF pairs at `lineBreaks` (as the text
    // loader assembles a file): its lines are known without a scan of the text. The list is
    // kept as it is.
    void setText(const QString& text, std::vector<qsizetype>&& lineBreaks);
    // Decodes single-byte characters of a code page, one character for each byte.
    using Decoder = QString (*)(QByteArrayView);
    // The same again for a text kept as single-byte characters: only the lines laid out and the
    // ranges asked for are decoded, so a long text is set at the cost of its bytes. text()
    // decodes it whole the first time it is asked for.
    void setText(QByteArray bytes, std::vector<qsizetype>&& lineBreaks, Decoder decode);
    // The value's length, and a range of it, without the whole of it.
    qsizetype textLength() const { return m_decode ? m_bytes.size() : m_text.size(); }
    QString textPart(qsizetype start, qsizetype length) const;
    // The text as lines joined by '\n' (what a plain-text widget would hand back).
    QString toPlainText() const;
    qsizetype lineCount() const { return qsizetype(m_lineStarts.size()); }
    int firstVisibleLine() const;

    // A highlighted range of the value (a found word); a new text clears it. The caret moves
    // to its end, where a screen reader reads on.
    void setSelection(qsizetype start, qsizetype length);
    qsizetype selectionStart() const { return m_selStart; }
    qsizetype selectionLength() const { return m_selLength; }
    void selectAll() { setSelection(0, textLength()); }
    // The selection as shown, every line end one '\n': what a copy hands over.
    QString selectedText() const;
    // Scrolls so that this line (as counted by the scroll bar) is the first on screen, or as
    // near as the end allows.
    void scrollToLine(qsizetype line);
    // Scrolls so that the line holding this offset of the value is on screen.
    void scrollToOffset(qsizetype offset);
    // The shown line (as counted by the scroll bar) holding an offset of the value.
    qsizetype lineAt(qsizetype offset) const;

    // The caret, for a screen reader's review: an offset into the value, at the start of a new
    // text.
    qsizetype caretPosition() const { return m_caret; }
    void setCaretPosition(qsizetype offset);

    // The text as shown: every line end (CR LF, CR or LF) is one '\n'. Offsets map both ways in
    // logarithmic time, so nothing here copies more than the range asked for.
    qsizetype shownLength() const { return textLength() - qsizetype(m_pairs.size()); }
    qsizetype shownOffset(qsizetype valueOffset) const;
    qsizetype valueOffset(qsizetype shownOffset) const;
    QString shownText(qsizetype shownStart, qsizetype shownEnd) const;

    // The lines of lineAt: a line is the text between two line ends, cut into pieces when it is
    // very long. These answer in value offsets.
    qsizetype lineStart(qsizetype line) const { return m_lineStarts[size_t(line)]; }
    qsizetype lineEnd(qsizetype line) const { return m_lineEnds[size_t(line)]; }
    // True when the line ends where the text breaks (or ends), not where a long line was cut.
    bool lineEndsParagraph(qsizetype line) const;
    // A range of the value: [start, end).
    struct Range {
        qsizetype start = 0;
        qsizetype end = 0;
    };
    // The row on screen holding the offset, as the line is wrapped at the present width; only
    // that one line is laid out.
    Range rowAt(qsizetype valueOffset) const;
    // A character's box in viewport coordinates; empty when it is not on screen.
    QRect characterRect(qsizetype valueOffset) const;
    // The offset under a viewport point, or -1 when no text is there.
    qsizetype offsetAt(const QPoint& viewportPoint) const;

signals:
    void selectionChanged();
    // A selection made with the mouse is complete (the button was let go).
    void selectedByMouse();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;
    // Selecting with the mouse: a drag, a double click for a word, Shift+click to extend;
    // dragging past the top or bottom scrolls.
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    QString line(qsizetype i) const;
    void updateScrollRange();
    // After the value and its line table are set: what every new text resets.
    void textReplaced(const QString& oldShown);
    void addLine(qsizetype start, qsizetype end);
    void setLines(std::vector<qsizetype>&& lineBreaks);
    qreal layoutWidth() const;
    void notifyTextReplaced(const QString& oldShown);
    // Lays out the lines on screen from the first one shown; visit gets each line, its layout
    // (null for an empty line) and its top, and returns false to stop.
    void walkScreen(const std::function<bool(qsizetype, const QTextLayout*, qreal)>& visit) const;
    // The offset nearest a viewport point (or of the character under it): above the text the
    // first one on screen, below it the end of the last line on screen.
    qsizetype offsetNear(const QPoint& viewportPoint, bool onCharacter = false) const;
    void selectTo(qsizetype offset);
    void dragScroll();

    // The value: a string, or single-byte characters and their decoder (and then the string
    // is the decoded whole once text() has been asked for).
    mutable QString m_text;
    QByteArray m_bytes;
    Decoder m_decode = nullptr;
    std::vector<qsizetype> m_lineStarts; // each line's first character
    std::vector<qsizetype> m_lineEnds; // one past its last (before the line end)
    std::vector<qsizetype> m_pairs; // where each CR LF pair starts
    qsizetype m_crs = 0; // carriage returns, paired or not
    qsizetype m_selStart = 0;
    qsizetype m_selLength = 0;
    qsizetype m_caret = 0;
    qsizetype m_anchor = 0; // where a mouse selection began
    bool m_dragging = false;
    QPoint m_dragPoint; // the pointer while the left button is held
    QBasicTimer m_dragScroll;
};
