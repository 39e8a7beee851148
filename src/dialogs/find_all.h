#pragma once
#include "common/all_games_index.h"
#include "ui/find_all_window.h"

#include <optional>

// Find in All Games: the query read, the index asked, the matching documents listed best first
// with the line that counts them. Opening a row is left to the main window.
class FindAll : public FindAllWindow {
    Q_OBJECT

public:
    // The index over the catalogue and CD of this run, made on first show.
    explicit FindAll(QWidget* parent = nullptr);
    ~FindAll() override;

    common::AllGamesIndex* index() const { return m_index; }
    // A search was made and its answer has not come yet.
    bool waiting() const { return m_search != 0 && !m_answered; }
    // The rows listed now, in order.
    const std::vector<common::FoundDocument>& rows() const { return m_rows; }

signals:
    // A row opened: the game by its whole title, the document, and the query that found it.
    void documentOpened(const QString& title, common::DocumentKind kind, const catalogue::TextQuery& query);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void startIndex();
    void find();
    void showAnswer(const common::SearchAnswer& answer);
    void showLines(int search, int firstRow, const QList<common::FoundLine>& lines);
    void showProgress(qint64 done, qint64 total);
    void setCount(const QString& text);
    void openRow(int row);

    common::AllGamesIndex* m_index = nullptr;
    std::optional<catalogue::TextQuery> m_query; // of the rows listed
    int m_search = 0; // the search whose answer is awaited or shown
    bool m_answered = false;
    std::vector<common::FoundDocument> m_rows;
    QString m_unavailable; // why there is nothing to search, once the index says so
};
