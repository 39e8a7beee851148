#pragma once
#include <QString>
#include <QStringView>

// How PrintText cuts a text into output lines of at most 70 characters: at the first carriage
// return within them (it goes, with the character after it), else after the last space at or
// before column 70 (never one in column 1), else hard at 70. It walks an index through the
// text and never copies or shortens it, and looks at no more than 71 characters a line.
class PrintLayout {
public:
    static constexpr qsizetype kLineWidth = 70;

    explicit PrintLayout(const QString& text) : m_text(text) {}

    // The characters not laid out yet.
    qsizetype remaining() const { return m_text.size() - m_pos; }
    // More than one line's width is left: the next piece is cut by nextLine().
    bool longerThanALine() const { return remaining() > kLineWidth; }
    // The next output line, without its indent; only while longerThanALine().
    QStringView nextLine();
    // The last piece, printed whole as one line.
    QStringView rest() const { return QStringView(m_text).mid(m_pos); }

private:
    QString m_text; // shares the caller's text
    qsizetype m_pos = 0;
};
