#pragma once
// The words of a search over the CD's texts and where they stand in a text. A word is what
// FTS5's unicode61 tokenizer makes of it, folded to lower case and without accents; the index
// (text_index.h) and the highlight read words the same way, so that what one finds the other
// marks.
#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <string_view>
#include <vector>

namespace catalogue {

// The tokenizer option of every index and every reading of words.
inline constexpr const char* kWordRules = "unicode61 remove_diacritics 2";

// Every word of a UTF-8 text in order: onWord(folded, start, end) with byte offsets into it.
// Returning false from onWord stops the reading.
class WordReader {
public:
    WordReader();
    ~WordReader();
    WordReader(const WordReader&) = delete;
    WordReader& operator=(const WordReader&) = delete;

    template<typename OnWord> void read(std::string_view utf8, OnWord&& onWord)
    {
        readWith(utf8, &onWord, [](void* f, std::string_view word, int start, int end) {
            return (*static_cast<OnWord*>(f))(word, start, end);
        });
    }

private:
    using Callback = bool (*)(void*, std::string_view, int, int);
    void readWith(std::string_view utf8, void* context, Callback callback);
    struct Tokenizer;
    Tokenizer* m_tokenizer;
};

// A query: every term must appear in the same document. A term is a word, a "quoted phrase"
// (its words in that order) or either followed by * (its last word stands for any word that
// begins with it).
class TextQuery {
public:
    struct Phrase {
        std::vector<QByteArray> words; // folded, UTF-8
        bool prefix = false;
    };
    static constexpr int kMostTerms = 64;

    // Nullopt, with the reason in plain words, when the query cannot be read.
    static std::optional<TextQuery> parse(QStringView text, QString* why);

    const std::vector<Phrase>& phrases() const { return m_phrases; }
    const QString& text() const { return m_text; } // as typed
    // The FTS5 MATCH expression: every phrase quoted, joined by AND.
    QByteArray expression() const;

private:
    std::vector<Phrase> m_phrases;
    QString m_text;
};

struct TextSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    friend bool operator==(const TextSpan&, const TextSpan&) = default;
};

// Every match of any phrase that starts in [from, to), in order of their starts (at one start
// the longer first). A phrase may run on over line ends, as the index reads it.
std::vector<TextSpan> matchesIn(QStringView text, const TextQuery& query, qsizetype from, qsizetype to);

// The first match starting at or after `from`, the longest of those starting there.
std::optional<TextSpan> nextMatch(QStringView text, const TextQuery& query, qsizetype from);
// The last match starting before `before`.
std::optional<TextSpan> previousMatch(QStringView text, const TextQuery& query, qsizetype before);

// The line (between line ends) that holds the first match, and every match that starts in it,
// cut to the line; nullopt when the text holds none.
struct MatchingLine {
    qsizetype start = 0;
    qsizetype length = 0;
    std::vector<TextSpan> marks; // offsets into the text
};
std::optional<MatchingLine> firstMatchingLine(QStringView text, const TextQuery& query);

} // namespace catalogue
