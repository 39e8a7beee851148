/*
 * Turns comma-separated text into column names and rows of nullable fields. One pass cuts the text
 * into records and notes the line each began on; only then is the first record taken as the header
 * and the others checked against its width and moved into the result. The first fault stops the
 * work with a message, which names a line unless there was no record at all.
 */
#include "samplegen.h"

namespace samplegen {

// `error` is set only on failure, and `out` may by then hold the columns and the earlier rows, so
// use it only after true.
bool parseCatalogue(const QString& text, Catalogue& out, QString& error)
{
    out = {};
    std::vector<Row> records;
    std::vector<int> recordLines;
    qsizetype i = 0;
    int line = 1;
    const qsizetype n = text.size();
    // A CR counts only right before an LF; a lone CR stays part of the value.
    auto atLineEnd = [&](qsizetype at) {
        return at >= n || text[at] == u'\n' || (text[at] == u'\r' && at + 1 < n && text[at + 1] == u'\n');
    };
    auto skipLineEnd = [&] {
        if (i < n && text[i] == u'\r')
            ++i;
        if (i < n && text[i] == u'\n') {
            ++i;
            ++line;
        }
    };
    while (i < n) {
        // Tested only where a record starts, so `a,#b` keeps `#b` as a value, and an empty line is
        // never a record with one null.
        if (text[i] == u'#' || atLineEnd(i)) { // a comment or an empty line
            while (!atLineEnd(i))
                ++i;
            skipLineEnd();
            continue;
        }
        Row row;
        const int firstLine = line;
        for (;;) {
            if (i < n && text[i] == u'"') {
                QString value;
                ++i;
                for (;;) {
                    if (i >= n) {
                        error = QStringLiteral("line %1: a quoted value does not end").arg(firstLine);
                        return false;
                    }
                    if (text[i] == u'"') {
                        if (i + 1 < n && text[i + 1] == u'"') {
                            value += u'"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (text[i] == u'\n')
                        ++line;
                    value += text[i++];
                }
                if (!atLineEnd(i) && text[i] != u',') {
                    error = QStringLiteral("line %1: text after a closing quote").arg(line);
                    return false;
                }
                row.push_back(value);
            } else {
                const qsizetype start = i;
                while (!atLineEnd(i) && text[i] != u',') {
                    if (text[i] == u'"') {
                        error = QStringLiteral("line %1: a quote inside an unquoted value").arg(line);
                        return false;
                    }
                    ++i;
                }
                // Nothing between two commas is a null; `""` goes through the quoted branch and
                // gives an empty text.
                if (i == start)
                    row.push_back(std::nullopt);
                else
                    row.push_back(text.mid(start, i - start));
            }
            // A comma promises another field even at the end of the text: `a,` gives "a" and a
            // null.
            if (i < n && text[i] == u',') {
                ++i;
                continue;
            }
            skipLineEnd();
            break;
        }
        records.push_back(std::move(row));
        // Quoted values may span lines and comments are skipped, so a record's index does not tell
        // its line.
        recordLines.push_back(firstLine);
    }
    if (records.empty()) {
        error = QStringLiteral("no header line");
        return false;
    }
    for (const auto& name : records.front()) {
        if (!name || name->isEmpty()) {
            error = QStringLiteral("line %1: a column without a name").arg(recordLines.front());
            return false;
        }
        out.columns << *name;
    }
    for (std::size_t r = 1; r < records.size(); ++r) {
        if (records[r].size() != std::size_t(out.columns.size())) {
            error = QStringLiteral("line %1: %2 fields, the header has %3")
                        .arg(recordLines[r])
                        .arg(records[r].size())
                        .arg(out.columns.size());
            return false;
        }
        out.rows.push_back(std::move(records[r]));
    }
    return true;
}

} // namespace samplegen
