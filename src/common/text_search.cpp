/*
 * Finds a needle in UTF-16 text, comparing units directly or, when case is ignored, through a
 * folding table. findIn turns away needles that cannot match and builds a Matcher for that one
 * call. The Matcher looks for units that could begin the needle (with SSE2 also units that could
 * end it) and compares the whole needle only there. findWrapping runs findIn a second time from
 * the other end when the first run finds nothing. Positions and lengths count UTF-16 units
 * throughout.
 */
#include "common/text_search.h"

#include <QChar>
#include <array>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace common {

namespace {

// Case folding of every UTF-16 unit, made once: a 64 MB walkthrough is folded a unit at a
// time, and QChar's own lookup per unit is several times slower than one table load.
const char16_t* foldTable()
{
    // Built by the first search that ignores case and kept for the rest of the run; should threads
    // arrive together, one builds it while the others wait.
    static const std::unique_ptr<char16_t[]> table = [] {
        auto t = std::make_unique<char16_t[]>(0x10000);
        for (int u = 0; u < 0x10000; ++u) {
            const char16_t c = char16_t(u);
            // Half of a surrogate pair has no case of its own and maps to itself, so letters
            // outside the 16-bit range match only in the same case.
            t[u] = QChar::isSurrogate(c) ? c : char16_t(QChar::toCaseFolded(char32_t(c)));
        }
        return t;
    }();
    return table.get();
}

bool hasLineBreak(const QString& s) { return s.contains(u'\r') || s.contains(u'\n'); }

// The units that fold to the same unit as `c`: two for most letters, one for most other
// characters, a few more for letters like K (which the Kelvin sign folds to).
std::vector<char16_t> unitsFoldingLike(char16_t c, bool matchCase)
{
    if (matchCase)
        return {c};
    const char16_t* fold = foldTable();
    std::vector<char16_t> out;
    const char16_t target = fold[c];
    // Shortcut for ASCII: 'A' gives a and A, '7' gives only itself. K and S take the full scan
    // below because the Kelvin sign and the long s fold to them too.
    if (c < 0x80 && target < 0x80 && c != 'k' && c != 'K' && c != 's' && c != 'S') {
        out.push_back(target);
        const char16_t upper = (target >= 'a' && target <= 'z') ? char16_t(target - 32) : target;
        if (upper != target)
            out.push_back(upper);
        return out;
    }
    for (int u = 0; u < 0x10000; ++u)
        if (fold[u] == target)
            out.push_back(char16_t(u));
    return out;
}

class Matcher {
public:
    // The needle must not be empty, since its first and last units are read here. The text and the
    // request are referenced, not copied, so both must outlive the Matcher. m_needle and m_n have
    // to stay declared before m_first and m_last, whose initialisers use them.
    Matcher(QStringView text, const SearchRequest& r)
        : m_text(text.utf16()),
          m_size(text.size()),
          m_needle(r.needle),
          m_n(r.needle.size()),
          m_fold(r.matchCase ? nullptr : foldTable()),
          m_first(unitsFoldingLike(m_needle.at(0).unicode(), r.matchCase)),
          m_last(unitsFoldingLike(m_needle.at(m_n - 1).unicode(), r.matchCase))
    {
        if (m_fold) {
            m_folded.resize(size_t(m_n));
            for (qsizetype i = 0; i < m_n; ++i)
                m_folded[size_t(i)] = m_fold[m_needle.at(i).unicode()];
        } else {
            m_folded.assign(m_needle.utf16(), m_needle.utf16() + m_n);
        }
    }

    // Does no bounds check: the caller keeps i between 0 and m_size - m_n.
    bool matchesAt(qsizetype i) const
    {
        const char16_t* s = m_text + i;
        if (m_fold) {
            for (qsizetype j = 0; j < m_n; ++j)
                if (m_fold[s[j]] != m_folded[size_t(j)])
                    return false;
        } else {
            for (qsizetype j = 0; j < m_n; ++j)
                if (s[j] != m_folded[size_t(j)])
                    return false;
        }
        return true;
    }

    std::optional<qsizetype> forward(qsizetype from) const
    {
        const qsizetype lastStart = m_size - m_n;
        qsizetype i = std::max<qsizetype>(from, 0);
#if defined(__SSE2__)
        // Candidates are where both the first and the last unit of the needle could stand,
        // eight positions (one 128-bit load of UTF-16 units) at a time; only those are compared
        // in full.
        if (m_first.size() <= 4 && m_last.size() <= 4) {
            struct Units {
                __m128i v[4];
                explicit Units(const std::vector<char16_t>& units)
                {
                    // Spare slots repeat the last unit, so {a, A} becomes a, A, A, A and the four
                    // comparisons need no count.
                    for (size_t k = 0; k < 4; ++k)
                        v[k] = _mm_set1_epi16(short(units[std::min(k, units.size() - 1)]));
                }
                __m128i anyOf(__m128i x) const
                {
                    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(x, v[0]), _mm_cmpeq_epi16(x, v[1])),
                                        _mm_or_si128(_mm_cmpeq_epi16(x, v[2]), _mm_cmpeq_epi16(x, v[3])));
                }
            };
            const Units first(m_first);
            const Units last(m_last);
            const char16_t* s = m_text;
            // All eight starts must be valid, which also keeps the second load inside the text.
            // With 20 units and a needle of 3, lastStart is 17: blocks run at 0 and 8, and starts
            // 16 and 17 are left to the plain loop.
            for (; i + 8 <= lastStart + 1; i += 8) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + m_n - 1));
                unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(first.anyOf(a), last.anyOf(b))));
                while (mask) {
                    // The mask has two bits per unit, so bit 6 means the unit at i + 3, and both
                    // bits are cleared after a failed comparison. Taking the lowest bit first
                    // returns the earliest match.
                    const int bit = __builtin_ctz(mask);
                    if (matchesAt(i + bit / 2))
                        return i + bit / 2;
                    mask &= ~(3u << bit);
                }
            }
        }
#endif
        for (; i <= lastStart; ++i)
            if (isFirst(m_text[i]) && matchesAt(i))
                return i;
        return std::nullopt;
    }

    std::optional<qsizetype> backward(qsizetype before) const
    {
        // A match must start before `before`, and the cap keeps the needle inside the text: with
        // 20 units, a needle of 3 and `before` at 20, the scan begins at 17.
        for (qsizetype i = std::min(before, m_size - m_n + 1) - 1; i >= 0; --i)
            if (isFirst(m_text[i]) && matchesAt(i))
                return i;
        return std::nullopt;
    }

private:
    bool isFirst(char16_t c) const
    {
        for (char16_t f : m_first)
            if (f == c)
                return true;
        return false;
    }

    const char16_t* m_text;
    qsizetype m_size;
    const QString& m_needle;
    qsizetype m_n;
    const char16_t* m_fold;
    std::vector<char16_t> m_first;
    std::vector<char16_t> m_last;
    std::vector<char16_t> m_folded;
};

} // namespace

std::optional<qsizetype> findIn(QStringView text, qsizetype from, const SearchRequest& request)
{
    if (request.needle.isEmpty() || hasLineBreak(request.needle) || request.needle.size() > text.size())
        return std::nullopt;
    const Matcher m(text, request);
    return request.direction == SearchDirection::Forward ? m.forward(from) : m.backward(from);
}

std::optional<qsizetype> findWrapping(QStringView text, qsizetype from, const SearchRequest& request)
{
    if (request.direction == SearchDirection::Forward) {
        if (auto hit = findIn(text, from, request))
            return hit;
        return findIn(text, 0, request);
    }
    if (auto hit = findIn(text, from, request))
        return hit;
    // The second pass covers the whole text again, so a lone match at `from` is found once more.
    return findIn(text, text.size(), request);
}

} // namespace common
