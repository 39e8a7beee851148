/*
 * Runs the search window over all games: the typed text is parsed into a query and handed to the
 * index, whose signals fill the list and the count line. The index is created once, when the
 * window is first shown or searched. An answer brings the rows; the text lines for them are
 * accepted only afterwards and are placed by row position. Both carry a search number, and those
 * that differ from m_search are dropped. m_rows runs parallel to the list, so an opened row is
 * looked up there by its position.
 */
#include "dialogs/find_all.h"

#include "ui/form1_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPoint>
#include <QPushButton>

namespace {

QString number(qint64 n)
{
    // The program's texts are English, whatever the desktop's language: 1,203.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(n);
}

// For example, 1203 documents in 1 game with 500 listed give "1,203 matches in 1 game; the best
// 500 are listed".
QString countText(qint64 documents, qint64 games, std::size_t listed)
{
    if (documents == 0)
        return QStringLiteral("No matches");
    QString text = number(documents) +
                   (documents == 1 ? QStringLiteral(" match in ") : QStringLiteral(" matches in ")) +
                   number(games) + (games == 1 ? QStringLiteral(" game") : QStringLiteral(" games"));
    if (qint64(listed) < documents)
        text += QStringLiteral("; the best %1 are listed").arg(number(qint64(listed)));
    return text;
}

// Reads the item's stored roles, so title and document must be set before the call. It is called
// again once the line is known, to add that to the spoken text.
QString rowText(const QListWidgetItem* item)
{
    QString text = item->data(FindAllWindow::TitleRole).toString() + QStringLiteral(", ") +
                   item->data(FindAllWindow::DocumentRole).toString();
    const QString line = item->data(FindAllWindow::LineRole).toString();
    if (!line.isEmpty())
        text += QStringLiteral(": ") + line;
    return text;
}

} // namespace

FindAll::FindAll(QWidget* parent) : FindAllWindow(parent)
{
    connect(findButton, &QPushButton::clicked, this, &FindAll::find);
    connect(this, &FindAllWindow::rowOpened, this, &FindAll::openRow);
}

FindAll::~FindAll() = default;

void FindAll::showEvent(QShowEvent* e)
{
    startIndex();
    FindAllWindow::showEvent(e);
}

void FindAll::startIndex()
{
    if (m_index)
        return;
    // The window is the parent and deletes the index with itself. Signals are connected before
    // start, so that anything emitted during start is already handled.
    m_index = new common::AllGamesIndex(common::AllGamesIndex::placeOfThisRun(), this);
    connect(m_index, &common::AllGamesIndex::progress, this, &FindAll::showProgress);
    connect(m_index, &common::AllGamesIndex::answered, this, &FindAll::showAnswer);
    connect(m_index, &common::AllGamesIndex::linesFound, this, &FindAll::showLines);
    connect(m_index, &common::AllGamesIndex::ready, this, [this] {
        // The number of texts is shown only while no search is current; otherwise it would
        // overwrite that search's count.
        if (m_search == 0)
            setCount(number(m_index->textCount()) + (m_index->textCount() == 1
                                                         ? QStringLiteral(" text indexed")
                                                         : QStringLiteral(" texts indexed")));
    });
    // The reason is kept as well as shown, because a later find has to show it again without
    // asking the index.
    connect(m_index, &common::AllGamesIndex::unavailable, this, [this](const QString& why) {
        results->clear();
        m_rows.clear();
        m_unavailable = why;
        setCount(why);
    });
    m_index->start();
    if (m_index->state() == common::AllGamesIndex::State::Reading)
        setCount(QStringLiteral("Reading the catalogue"));
}

void FindAll::setCount(const QString& text)
{
    // A label tells a screen reader of a new text, and only of a new one.
    if (countLine->text() != text)
        countLine->setText(text);
}

void FindAll::find()
{
    startIndex();
    const QString text = textBox->text();
    results->clear();
    m_rows.clear();
    // Until the new answer has filled the list, showLines must not write into it.
    m_answered = false;
    if (text.trimmed().isEmpty()) {
        m_query.reset();
        // 0 stands for no search, so a late answer to an earlier one no longer matches and cannot
        // refill the cleared list.
        m_search = 0;
        setCount(QString());
        return;
    }
    QString why;
    m_query = catalogue::TextQuery::parse(text, &why);
    if (!m_query) {
        m_search = 0;
        setCount(why);
        return;
    }
    if (m_index->state() == common::AllGamesIndex::State::Unavailable) {
        setCount(m_unavailable);
        return;
    }
    m_search = m_index->search(*m_query);
}

void FindAll::showProgress(qint64 done, qint64 total)
{
    if (m_index->state() == common::AllGamesIndex::State::Building)
        setCount(QStringLiteral("Indexing %1 of %2 texts").arg(number(done), number(total)));
}

void FindAll::showAnswer(const common::SearchAnswer& answer)
{
    if (answer.search != m_search)
        return;
    // A rebuilt index answers the same search again; its rows replace the old ones.
    results->clear();
    m_rows = answer.best;
    m_answered = true;
    if (!answer.failure.isEmpty()) {
        setCount(answer.failure);
        return;
    }
    // Constructing an item with the list as parent appends it and gives the list ownership, so
    // list row n is m_rows[n].
    for (const common::FoundDocument& d : m_rows) {
        auto* item = new QListWidgetItem(results);
        item->setData(TitleRole, Form1Window::shownPart(m_index->title(d.row)));
        item->setData(DocumentRole, common::documentName(d.kind));
        item->setData(Qt::AccessibleTextRole, rowText(item));
    }
    if (results->count() > 0)
        results->setCurrentRow(0);
    setCount(countText(answer.documents, answer.games, answer.best.size()));
}

void FindAll::showLines(int search, int firstRow, const QList<common::FoundLine>& lines)
{
    if (search != m_search || !m_answered)
        return;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Lines count from firstRow: three lines with firstRow 10 fill rows 10 to 12. A position
        // past the end of the list stops the loop.
        QListWidgetItem* item = results->item(firstRow + int(i));
        if (!item)
            return;
        QList<QPoint> marks;
        for (const catalogue::TextSpan& m : lines[i].marks)
            marks.append(QPoint(int(m.start), int(m.length)));
        item->setData(LineRole, lines[i].text);
        item->setData(MarksRole, QVariant::fromValue(marks));
        item->setData(Qt::AccessibleTextRole, rowText(item));
    }
}

void FindAll::openRow(int row)
{
    // m_query is empty after a blank or unparsable text, and the row must lie within the current
    // answer before it is used as an index.
    if (!m_query || row < 0 || std::size_t(row) >= m_rows.size())
        return;
    const common::FoundDocument& d = m_rows[std::size_t(row)];
    emit documentOpened(m_index->title(d.row), d.kind, *m_query);
}
