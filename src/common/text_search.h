#pragma once
// Finding a word in the text on show. Matches stay within a line: a needle holding a line
// break never matches, and none spans one.
#include <QString>
#include <QStringView>
#include <optional>

namespace common {

enum class SearchDirection { Forward, Backward };

struct SearchRequest {
    QString needle;
    bool matchCase = false;
    SearchDirection direction = SearchDirection::Forward;
};

// The first match at or after `from` (forward), or the last one starting before `from`
// (backward); nullopt when there is none on that side. No wrapping.
std::optional<qsizetype> findIn(QStringView text, qsizetype from, const SearchRequest& request);

// As findIn, but wrapping round the end (or the start) once: the next match after the one at
// `from`, going on from the other end when none is left on this side.
std::optional<qsizetype> findWrapping(QStringView text, qsizetype from, const SearchRequest& request);

} // namespace common
