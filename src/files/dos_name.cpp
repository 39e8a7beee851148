/*
 * Reduces names to the key DOS compares by and looks directory entries up under it. Adding an
 * entry files it in two hashes, by that key and by its case-folded form; a lookup tries the exact
 * hash first and falls back to the folded one.
 */
#include "files/dos_name.h"

namespace files {

QString stripTrailingBlanksAndDots(QStringView name)
{
    qsizetype n = name.size();
    while (n > 0 && (name[n - 1] == u' ' || name[n - 1] == u'.'))
        --n;
    return name.left(n).toString();
}

bool isSingleName(QStringView name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(u'\\') && !name.contains(QChar(u'\0'));
}

void DosNameIndex::add(const QString& entry)
{
    const QString key = stripTrailingBlanksAndDots(entry);
    // Adding "tool" and then "Tool" leaves the folded key "tool" at "Tool", since 'T' sorts below
    // 't'; the other order ends the same.
    const auto keepLowest = [&entry](QHash<QString, QString>& index, const QString& k) {
        const auto it = index.find(k);
        if (it == index.end())
            index.insert(k, entry);
        else if (entry < *it)
            *it = entry;
    };
    keepLowest(m_exact, key);
    keepLowest(m_folded, key.toCaseFolded());
}

std::optional<QString> DosNameIndex::find(QStringView name) const
{
    const QString key = stripTrailingBlanksAndDots(name);
    if (const auto it = m_exact.constFind(key); it != m_exact.cend())
        return *it;
    if (const auto it = m_folded.constFind(key.toCaseFolded()); it != m_folded.cend())
        return *it;
    return std::nullopt;
}

} // namespace files
