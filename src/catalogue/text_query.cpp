/*
 * Turns a typed query into phrases of folded words, writes them as an FTS5 expression, and finds
 * the same phrases in a text for highlighting. Query and text go through the same tokenizer,
 * reached through one shared connection, so their words can be compared byte by byte. Parsing
 * comes first, and its phrases feed both the expression and the matcher. The matcher slides a ring
 * of recent words along the text and reports each match by its start. The searches for the next
 * match, the previous one and the first matching line all call it on windows of the text.
 */
#include "catalogue/text_query.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>

namespace catalogue {

namespace {

// FTS5's own interface, from a connection kept for the life of the process: its tokenizers
// are what every index reads words with.
const fts5_api* fts5()
{
    // A function-local static is built once, on the first call, even when several threads arrive
    // together. If the connection or the statement fails, api stays null and callers must check
    // for it.
    static const struct Holder {
        sqlite3* db = nullptr;
        fts5_api* api = nullptr;
        Holder()
        {
            if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) !=
                SQLITE_OK)
                return;
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &st, nullptr) == SQLITE_OK) {
                // FTS5 hands out its interface by writing through the bound pointer while the
                // statement is stepped, so api is filled by sqlite3_step and not by a result
                // column. The type string must be exactly this one or nothing is written.
                sqlite3_bind_pointer(st, 1, &api, "fts5_api_ptr", nullptr);
                sqlite3_step(st);
            }
            sqlite3_finalize(st);
        }
        // The interface belongs to this connection, which therefore has to outlive every reader
        // using it.
        ~Holder() { sqlite3_close(db); }
    } holder;
    return holder.api;
}

} // namespace

// The method table is kept beside the instance because the same table that created the instance
// must also read with it and delete it.
struct WordReader::Tokenizer {
    fts5_tokenizer methods{};
    Fts5Tokenizer* instance = nullptr;
};

WordReader::WordReader() : m_tokenizer(new Tokenizer)
{
    const fts5_api* api = fts5();
    void* userData = nullptr;
    // On failure the instance stays null, and reading then reports no words instead of crashing.
    if (!api || api->xFindTokenizer(const_cast<fts5_api*>(api), "unicode61", &userData,
                                    &m_tokenizer->methods) != SQLITE_OK)
        return;
    // The options after the name in kWordRules.
    const char* options[] = {"remove_diacritics", "2"};
    // The 2 counts strings, not pairs: one option name and its value.
    if (m_tokenizer->methods.xCreate(userData, options, 2, &m_tokenizer->instance) != SQLITE_OK)
        m_tokenizer->instance = nullptr;
}

WordReader::~WordReader()
{
    // The instance goes first, since xDelete is called through the table that the next line frees.
    if (m_tokenizer->instance)
        m_tokenizer->methods.xDelete(m_tokenizer->instance);
    delete m_tokenizer;
}

void WordReader::readWith(std::string_view utf8, void* context, Callback callback)
{
    if (!m_tokenizer->instance || utf8.empty())
        return;
    struct Call {
        void* context;
        Callback callback;
    } call{context, callback};
    // The lambda has no captures because FTS5 takes a plain function pointer; the caller's context
    // travels in call, which lives on this stack frame for the whole synchronous run. SQLITE_DONE
    // ends the reading early. The size is passed as an int, so a single piece of text must stay
    // below 2 GB.
    m_tokenizer->methods.xTokenize(
        m_tokenizer->instance, &call, FTS5_TOKENIZE_DOCUMENT, utf8.data(), int(utf8.size()),
        [](void* c, int, const char* token, int length, int start, int end) {
            auto* call = static_cast<Call*>(c);
            return call->callback(call->context, std::string_view(token, size_t(length)), start, end)
                       ? SQLITE_OK
                       : SQLITE_DONE;
        });
}

// ---- the query ------------------------------------------------------------------------------

namespace {

const QString kOpenQuote = QStringLiteral("A phrase needs its closing quote (\").");
const QString kLoneStar = QStringLiteral("A star goes at the end of a word, as in cheat*.");
const QString kNoWords = QStringLiteral("Type a word to find: the query holds no letters or digits.");

std::vector<QByteArray> foldedWords(WordReader& reader, QStringView text)
{
    std::vector<QByteArray> words;
    const QByteArray utf8 = text.toUtf8();
    reader.read(std::string_view(utf8.constData(), size_t(utf8.size())), [&](std::string_view w, int, int) {
        words.emplace_back(w.data(), qsizetype(w.size()));
        return true;
    });
    return words;
}

} // namespace

std::optional<TextQuery> TextQuery::parse(QStringView text, QString* why)
{
    WordReader reader;
    TextQuery query;
    query.m_text = text.toString();
    const auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    // A term of no words (punctuation alone) asks for nothing and is passed over.
    const auto add = [&](QStringView term, bool prefix) {
        std::vector<QByteArray> words = foldedWords(reader, term);
        // Without a star, a lone dash is skipped and parsing goes on. With one, as in -*, there is
        // no last word for the star to extend, so the term is refused.
        if (words.empty())
            return !prefix;
        query.m_phrases.push_back({std::move(words), prefix});
        return true;
    };
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (text[i].isSpace()) {
            ++i;
            continue;
        }
        if (text[i] == u'"') {
            const qsizetype close = text.indexOf(u'"', i + 1);
            if (close < 0)
                return fail(kOpenQuote);
            const QStringView phrase = text.sliced(i + 1, close - i - 1);
            i = close + 1;
            bool prefix = false;
            // The star must touch the closing quote. In "red key" * the blank separates them, and
            // the star is then read as a term of its own and refused.
            while (i < n && text[i] == u'*') {
                prefix = true;
                ++i;
            }
            if (!add(phrase, prefix))
                return fail(kLoneStar);
            continue;
        }
        qsizetype end = i;
        // A quote also ends a word, so door"red key" gives two terms with no blank between them.
        while (end < n && !text[end].isSpace() && text[end] != u'"')
            ++end;
        QStringView word = text.sliced(i, end - i);
        i = end;
        // Trailing stars are stripped together: cheat** has stem 5 and counts as one prefix term.
        // A star left inside the stem, as in ch*at, or a stem of 0 is refused.
        qsizetype stem = word.size();
        while (stem > 0 && word[stem - 1] == u'*')
            --stem;
        if (stem == 0 || word.first(stem).contains(u'*'))
            return fail(kLoneStar);
        // One typed word may fold to several: don't becomes the two words don and t, which are
        // then sought side by side as a phrase.
        if (!add(word.first(stem), stem < word.size()))
            return fail(kLoneStar);
    }
    if (query.m_phrases.empty())
        return fail(kNoWords);
    // Terms are counted, not words: a long quoted phrase counts once, and skipped punctuation does
    // not count.
    if (query.m_phrases.size() > std::size_t(kMostTerms))
        return fail(QStringLiteral("The query holds too many words: %1 at most.").arg(kMostTerms));
    return query;
}

QByteArray TextQuery::expression() const
{
    // Folded words hold letters and digits only, never a quote: quoting them is enough.
    QByteArray out;
    // For the query "red key" door* this gives "red key" AND "door" *. The star stands outside the
    // quotes, because inside them the tokenizer would drop it as punctuation.
    for (const Phrase& p : m_phrases) {
        if (!out.isEmpty())
            out += " AND ";
        out += '"';
        for (std::size_t k = 0; k < p.words.size(); ++k) {
            if (k)
                out += ' ';
            out += p.words[k];
        }
        out += '"';
        if (p.prefix)
            out += " *";
    }
    return out;
}

// ---- matches in a text ------------------------------------------------------------------------

namespace {

// Texts are read in pieces of about this many characters, each ended at a blank so that no
// word is cut.
constexpr qsizetype kPiece = qsizetype{64} * 1024;

// The folded text is copied, as the tokenizer's view holds only during its callback. Start and end
// are UTF-16 offsets into the whole text, not into a piece.
struct Word {
    std::string folded;
    qsizetype start = 0;
    qsizetype end = 0;
};

// The words of text from `begin` (which must not fall inside a word) in order; onWord returns
// false to stop.
template<typename OnWord> void eachWord(QStringView text, qsizetype begin, OnWord&& onWord)
{
    WordReader reader;
    qsizetype at = begin;
    while (at < text.size()) {
        qsizetype end = std::min(text.size(), at + kPiece);
        // A piece without blanks grows past kPiece up to the next blank or the end of the text.
        // Stopping only there also keeps surrogate pairs whole.
        while (end < text.size() && !text[end].isSpace())
            ++end;
        const QByteArray utf8 = text.sliced(at, end - at).toUtf8();
        // Byte offsets back to UTF-16 ones, walking forward with the words.
        qsizetype byte = 0;
        qsizetype unit = 0;
        const auto advance = [&](qsizetype to) {
            while (byte < to) {
                const auto lead = static_cast<unsigned char>(utf8[byte]);
                // The lead byte tells the length of the sequence. An accented e takes 2 bytes but
                // 1 unit, while an emoji takes 4 bytes and 2 units, a surrogate pair.
                const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
                byte += length;
                unit += length == 4 ? 2 : 1;
            }
        };
        bool more = true;
        reader.read(std::string_view(utf8.constData(), size_t(utf8.size())),
                    [&](std::string_view w, int s, int e) {
                        advance(s);
                        const qsizetype start = at + unit;
                        advance(e);
                        more = onWord(w, start, at + unit);
                        return more;
                    });
        if (!more)
            return;
        at = end;
    }
}

// The start of the word that holds position p, or p itself when it starts none.
qsizetype wordBoundaryAtOrBefore(QStringView text, qsizetype p)
{
    while (p > 0 && p < text.size() && !text[p - 1].isSpace())
        --p;
    return p;
}

bool isLineEnd(QChar c) { return c == u'\r' || c == u'\n'; }

} // namespace

std::vector<TextSpan> matchesIn(QStringView text, const TextQuery& query, qsizetype from, qsizetype to)
{
    std::vector<TextSpan> found;
    // from is clamped first, since it is the lower bound for to; a reversed range thus becomes
    // empty.
    from = std::clamp<qsizetype>(from, 0, text.size());
    to = std::clamp<qsizetype>(to, from, text.size());
    if (from == to)
        return found;
    std::size_t longest = 0;
    for (const TextQuery::Phrase& p : query.phrases())
        longest = std::max(longest, p.words.size());
    if (longest == 0)
        return found;
    std::vector<Word> recent(longest); // a ring of the last words read
    std::size_t count = 0;
    std::size_t pastEnd = 0; // words read that start at or after `to`
    eachWord(text, wordBoundaryAtOrBefore(text, from),
             [&](std::string_view w, qsizetype start, qsizetype end) {
                 // A phrase that starts before `to` can have at most longest - 1 words at or after
                 // it. With longest = 3 the third such word ends the reading, as no wanted match
                 // can still be open.
                 if (start >= to && ++pastEnd >= longest)
                     return false;
                 Word& slot = recent[count % longest];
                 slot.folded.assign(w);
                 slot.start = start;
                 slot.end = end;
                 ++count;
                 for (const TextQuery::Phrase& p : query.phrases()) {
                     const std::size_t n = p.words.size();
                     if (count < n)
                         continue;
                     bool match = true;
                     for (std::size_t k = 0; k < n && match; ++k) {
                         // The last n words sit in slots count - n to count - 1, modulo the ring
                         // size. With longest = 3, count = 5 and n = 2, these are words 3 and 4,
                         // in slots 0 and 1.
                         const std::string& got = recent[(count - n + k) % longest].folded;
                         const QByteArray& want = p.words[k];
                         const std::string_view wanted(want.constData(), size_t(want.size()));
                         match = (p.prefix && k + 1 == n) ? std::string_view(got).starts_with(wanted)
                                                          : got == wanted;
                     }
                     if (!match)
                         continue;
                     const qsizetype first = recent[(count - n) % longest].start;
                     // Reading may begin before `from` to avoid cutting a word, so matches that
                     // start too early are dropped here. The end is not limited by `to`.
                     if (first >= from && first < to)
                         found.push_back({first, end - first});
                 }
                 return true;
             });
    // Matches arrive in the order of their last words, so a long phrase can come after a shorter
    // one that starts later. Sorting also puts equal spans side by side, as for door and door* on
    // the same word, for unique to remove.
    std::sort(found.begin(), found.end(), [](const TextSpan& a, const TextSpan& b) {
        return a.start != b.start ? a.start < b.start : a.length > b.length;
    });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

std::optional<TextSpan> nextMatch(QStringView text, const TextQuery& query, qsizetype from)
{
    // Windows that double, so that a match near `from` costs little and none costs one pass.
    qsizetype width = 4096;
    // The windows run 0 to 4096, 4096 to 12288, 12288 to 28672 and so on; at must move by the old
    // width before it doubles. They need no overlap, because a match belongs to the window it
    // starts in.
    for (qsizetype at = std::max<qsizetype>(from, 0); at < text.size(); at += width, width *= 2) {
        const auto found = matchesIn(text, query, at, at + width);
        if (!found.empty())
            return found.front();
        if (at + width >= text.size())
            break;
    }
    return std::nullopt;
}

std::optional<TextSpan> previousMatch(QStringView text, const TextQuery& query, qsizetype before)
{
    qsizetype width = 4096;
    // Windows go backward without gaps: from 10000 the first is 5904 to 10000, the next 0 to 5904.
    // A `before` of zero or less finds nothing.
    for (qsizetype hi = std::min(before, text.size()); hi > 0; width *= 2) {
        const qsizetype lo = std::max<qsizetype>(0, hi - width);
        const auto found = matchesIn(text, query, lo, hi);
        if (!found.empty()) {
            // The last start, and at it the longest match.
            auto it = found.end() - 1;
            while (it != found.begin() && (it - 1)->start == it->start)
                --it;
            return *it;
        }
        hi = lo;
    }
    return std::nullopt;
}

std::optional<MatchingLine> firstMatchingLine(QStringView text, const TextQuery& query)
{
    const auto first = nextMatch(text, query, 0);
    if (!first)
        return std::nullopt;
    qsizetype start = first->start;
    while (start > 0 && !isLineEnd(text[start - 1]))
        --start;
    // The end is sought from the start of the match, so a phrase running over a line end yields
    // the line where it begins.
    qsizetype end = first->start;
    while (end < text.size() && !isLineEnd(text[end]))
        ++end;
    MatchingLine line{start, end - start, {}};
    for (TextSpan m : matchesIn(text, query, start, end)) {
        // Only the length can pass the line, as every start lies before end; the cut mark
        // therefore keeps at least one character.
        m.length = std::min(m.length, end - m.start);
        line.marks.push_back(m);
    }
    return line;
}

} // namespace catalogue
