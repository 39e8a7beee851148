// The query language of Find in All Games and where its matches stand in a text: the words the
// index reads, folded alike, so that the highlight marks what the index found.
#include "catalogue/text_query.h"

#include <QString>
#include <gtest/gtest.h>

using catalogue::TextQuery;
using catalogue::TextSpan;

namespace {

TextQuery query(const QString& text)
{
    QString why;
    const auto q = TextQuery::parse(text, &why);
    EXPECT_TRUE(q.has_value()) << text.toStdString() << ": " << why.toStdString();
    return q.value_or(*TextQuery::parse(QStringLiteral("x"), nullptr));
}

TEST(TextQuery, ReadsWordsPhrasesAndPrefixesFoldedAsTheIndexReadsThem)
{
    const struct {
        const char* typed;
        const char* expression;
    } cases[] = {
        {"comet", "\"comet\""},
        {"  Blue   KEY ", "\"blue\" AND \"key\""},
        {"\"the blue key\"", "\"the blue key\""},
        {"cheat*", "\"cheat\" *"},
        {"cheat***", "\"cheat\" *"},
        {"\"blue ke\"*", "\"blue ke\" *"},
        {"Café ÜBER", "\"cafe\" AND \"uber\""},
        // A word with marks inside is the phrase of its parts, as the index splits it.
        {"don't", "\"don t\""},
        {"level-3", "\"level 3\""},
        // Punctuation alone asks for nothing, beside words that do.
        {"comet -- !", "\"comet\""},
        {"\"\" comet", "\"comet\""},
        // Operators of the index are words like any other.
        {"comet OR NOT key", "\"comet\" AND \"or\" AND \"not\" AND \"key\""},
        {"near(a b)", "\"near a\" AND \"b\""},
        {"blue\"key\"", "\"blue\" AND \"key\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(query(QString::fromUtf8(c.typed)).expression(), QByteArray(c.expression)) << c.typed;
}

TEST(TextQuery, SaysWhyItCannotReadAQuery)
{
    const struct {
        QString typed;
        const char* why;
    } cases[] = {
        {QStringLiteral("\"blue key"), "A phrase needs its closing quote (\")."},
        {QStringLiteral("comet \"blue"), "A phrase needs its closing quote (\")."},
        {QStringLiteral("*"), "A star goes at the end of a word, as in cheat*."},
        {QStringLiteral("*cheat"), "A star goes at the end of a word, as in cheat*."},
        {QStringLiteral("ch*eat"), "A star goes at the end of a word, as in cheat*."},
        {QStringLiteral("--*"), "A star goes at the end of a word, as in cheat*."},
        {QStringLiteral("\"\"*"), "A star goes at the end of a word, as in cheat*."},
        {QStringLiteral("!?"), "Type a word to find: the query holds no letters or digits."},
        {QStringLiteral(""), "Type a word to find: the query holds no letters or digits."},
        {QStringLiteral("w ").repeated(TextQuery::kMostTerms + 1),
         "The query holds too many words: 64 at most."},
    };
    for (const auto& c : cases) {
        QString why;
        EXPECT_FALSE(TextQuery::parse(c.typed, &why).has_value()) << c.typed.toStdString();
        EXPECT_EQ(why.toStdString(), c.why) << c.typed.toStdString();
    }
    EXPECT_TRUE(TextQuery::parse(QStringLiteral("w ").repeated(TextQuery::kMostTerms), nullptr).has_value());
}

TEST(TextMatches, FindTheQuerysWordsWhateverTheirCaseAccentsAndLineEnds)
{
    // Offsets count UTF-16 units, as the document box does: the emoji before "Kelvin" is two.
    const QString text = QStringLiteral("\r\nThe BLUE key opens the Café.\r\nA blue\r\nkey, a keyboard, CAFE "
                                        "au lait.\r\n\U0001F511 Kelvin cheats, cheating.");
    const auto at = [&](const char* word) { return text.indexOf(QString::fromUtf8(word)); };
    const struct {
        const char* query;
        qsizetype from;
        std::optional<TextSpan> next;
    } cases[] = {
        {"key", 0, TextSpan{at("key opens"), 3}},
        {"KEY", at("key opens") + 1, TextSpan{at("key,"), 3}},
        // "keyboard" is another word.
        {"key", at("key,") + 1, std::nullopt},
        {"key*", at("key,") + 1, TextSpan{at("keyboard"), 8}},
        {"cafe", 0, TextSpan{at("Café"), 4}},
        {"café", at("Café") + 1, TextSpan{at("CAFE"), 4}},
        // A phrase runs on over a line end, as the index reads it.
        {"\"blue key\"", at("BLUE") + 1,
         TextSpan{at("blue\r\n"), qsizetype(QStringLiteral("blue\r\nkey").size())}},
        {"\"key blue\"", 0, std::nullopt},
        {"kelvin", 0, TextSpan{at("Kelvin"), 6}},
        {"cheat*", at("Kelvin"), TextSpan{at("cheats"), 6}},
        // At one start the longer match.
        {"blue \"blue key\"", 0, TextSpan{at("BLUE"), 8}},
        // Any term of the query marks, as each must be in the document.
        {"lait opens", 0, TextSpan{at("opens"), 5}},
        {"zanzibar", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        const TextQuery q = query(QString::fromUtf8(c.query));
        EXPECT_EQ(catalogue::nextMatch(text, q, c.from), c.next) << c.query << " from " << c.from;
    }
}

TEST(TextMatches, GoBackFromAnyPointAndSeeEveryMatchOfALongText)
{
    // Far past the pieces a text is read in, matches at the ends and at every piece border.
    QString text;
    std::vector<qsizetype> starts;
    for (int i = 0; i < 40000; ++i) {
        if (i % 4999 == 0 || i == 39999) {
            starts.push_back(text.size() + 3);
            text += QStringLiteral("go Zanzibar north\r\n");
        } else {
            text += QStringLiteral("go east and north\r\n");
        }
    }
    const TextQuery q = query(QStringLiteral("zanzibar"));
    std::vector<qsizetype> forward;
    for (auto m = catalogue::nextMatch(text, q, 0); m; m = catalogue::nextMatch(text, q, m->start + 1))
        forward.push_back(m->start);
    EXPECT_EQ(forward, starts);
    std::vector<qsizetype> backward;
    for (auto m = catalogue::previousMatch(text, q, text.size()); m;
         m = catalogue::previousMatch(text, q, m->start))
        backward.insert(backward.begin(), m->start);
    EXPECT_EQ(backward, starts);
    std::vector<qsizetype> all;
    for (const TextSpan& m : catalogue::matchesIn(text, q, 0, text.size()))
        all.push_back(m.start);
    EXPECT_EQ(all, starts);
}

TEST(TextMatches, TheFirstMatchingLineHoldsEveryMatchInIt)
{
    const QString text = QStringLiteral("\r\nNothing here.\r\nThe blue key, the red key\r\nkey again");
    const auto line = catalogue::firstMatchingLine(text, query(QStringLiteral("key")));
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(text.mid(line->start, line->length), QStringLiteral("The blue key, the red key"));
    const qsizetype blue = text.indexOf(QStringLiteral("key,"));
    const qsizetype red = text.indexOf(QStringLiteral("key\r\nkey"));
    EXPECT_EQ(line->marks, (std::vector<TextSpan>{{blue, 3}, {red, 3}}));
    // A phrase that runs on into the next line is marked up to the line's end.
    const auto cut = catalogue::firstMatchingLine(text, query(QStringLiteral("\"red key key\"")));
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->marks, (std::vector<TextSpan>{{text.indexOf(QStringLiteral("red key")), 7}}));
    EXPECT_FALSE(catalogue::firstMatchingLine(text, query(QStringLiteral("door"))).has_value());
}

} // namespace
