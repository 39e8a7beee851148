#pragma once
// How DOS reads one name of a path, for every place that matches names: the directory trees,
// the CD images and the copier's destination.
#include <QHash>
#include <QString>
#include <QStringView>

#include <optional>

namespace files {

// DOS drops trailing blanks and dots from a name: "TOOL  " and "TOOL." are TOOL.
QString stripTrailingBlanksAndDots(QStringView name);

// A name that stands for one entry of a directory: not empty, no "." or "..", no separator and
// no NUL, which no file system holds.
bool isSingleName(QStringView name);

// Which of a directory's entries a DOS name stands for. Trailing blanks and dots are no part of
// a name on either side; an entry of exactly that name wins, then one that differs from it only
// in case; among several of a kind the lowest name, so that the choice never depends on the
// order in which the directory lists them.
class DosNameIndex {
public:
    void add(const QString& entry);
    std::optional<QString> find(QStringView name) const;
    bool isEmpty() const { return m_exact.isEmpty(); }

private:
    QHash<QString, QString> m_exact; // name without trailing blanks and dots -> entry
    QHash<QString, QString> m_folded; // the same, case-folded -> entry
};

} // namespace files
