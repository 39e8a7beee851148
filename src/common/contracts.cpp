/*
 * Builds SQL and search text from plain strings, passing each value through one quoting function
 * so that a quote inside it cannot end the literal early.
 */
#include "common/contracts.h"

namespace common {

QString sqlLiteral(const QString& value)
{
    QString out = value;
    out.replace(u'\'', QStringLiteral("''"));
    return u'\'' + out + u'\'';
}

QString rtrim(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    return s.left(n);
}

QString trimBlanks(const QString& s)
{
    qsizetype b = 0;
    while (b < s.size() && s.at(b) == u' ')
        ++b;
    return rtrim(s.mid(b));
}

QString categorySource(const QString& category)
{
    // Trailing blanks go before quoting, so "Action  " gives category='Action'; publisherSource
    // quotes its value exactly as passed.
    return QStringLiteral("select* from tarvolin where category=") + sqlLiteral(rtrim(category));
}

QString publisherSource(const QString& publisher)
{
    return QStringLiteral("select* from tarvolin where publisher=") + sqlLiteral(publisher);
}

QString titleCriterion(const QString& title) { return QStringLiteral("[title] = ") + sqlLiteral(title); }

} // namespace common
