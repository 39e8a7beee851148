#include "files/text_file.h"

#include "files/file_access.h"
#include "files/windows_1252_table.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace files {

namespace {

// Assembles the text as its bytes arrive, in pieces of any size: each byte goes once, straight
// into its place in the text, decoded (a QString) or as it is (a QByteArray of the code page's
// bytes). A CR that ends one piece and an LF that begins the next are one line end; a Ctrl-Z is
// held back until it is known whether the file ends there.
template<typename Text> class Assembler {
    using Unit = std::conditional_t<std::is_same_v<Text, QString>, char16_t, char>;

public:
    // `bound`: how many bytes are expected; the text is made room for once, for the most that
    // many bytes can become (every byte a line end that gains a CR LF), and grows only past it.
    explicit Assembler(qsizetype bound) { room(bound + 1); }

    void feed(const char* from, qsizetype size)
    {
        if (size <= 0)
            return;
        if (m_heldCtrlZ) {
            m_heldCtrlZ = false;
            static const char kCtrlZ = '\x1a';
            add(&kCtrlZ, &kCtrlZ + 1);
        }
        const char* end = from + size;
        // DOS editors closed a text with Ctrl-Z; it marks the end and is no character of the text.
        if (end[-1] == '\x1a') {
            m_heldCtrlZ = true;
            --end;
        }
        add(from, end);
    }

    Text finish()
    {
        m_out.resize(m_dst - begin());
        return std::move(m_out);
    }
    // Where each CR LF was put; kept only when asked for.
    void keepLineBreaks(std::vector<qsizetype>* into) { m_breaks = into; }

private:
    Unit* begin() { return reinterpret_cast<Unit*>(m_out.data()); }

    void room(qsizetype bytes)
    {
        const qsizetype used = m_dst ? m_dst - begin() : 0;
        if (used + 2 * bytes + 2 <= m_out.size())
            return;
        // Past the bound (a file that grew, or one whose size is not known): doubled, so the
        // copies stay linear in the text.
        m_out.resize(std::max(used + 2 * bytes + 2, 2 * m_out.size()));
        m_dst = begin() + used;
    }

    void add(const char* p, const char* const end)
    {
        room(end - p);
        while (p < end) {
            if (m_afterCr) {
                m_afterCr = false;
                if (*p == '\n' && ++p == end)
                    break;
            }
            if (m_lineOpen) {
                m_lineOpen = false;
            } else {
                if (m_breaks)
                    m_breaks->push_back(m_dst - begin());
                *m_dst++ = Unit('\r');
                *m_dst++ = Unit('\n');
            }
            p = decodeLine(p, end);
            if (p == end) {
                // The line goes on in the next piece.
                m_lineOpen = true;
                break;
            }
            m_afterCr = *p == '\r';
            ++p;
        }
    }

    // Decodes up to the next CR or LF (or the end) and returns where it stopped. Eight bytes
    // are looked at together, so every byte is seen once however short the lines are.
    const char* decodeLine(const char* p, const char* const end)
    {
        constexpr quint64 kOnes = 0x0101010101010101ULL;
        constexpr quint64 kHighs = 0x8080808080808080ULL;
        const auto holds = [](quint64 w, unsigned char c) {
            const quint64 x = w ^ (kOnes * c);
            return ((x - kOnes) & ~x & kHighs) != 0;
        };
        Unit* d = m_dst;
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        const auto* const stop = reinterpret_cast<const unsigned char*>(end);
#ifdef __SSE2__
        // Sixteen at a time where the processor has it. A block is written whole even where
        // its line ends early: room() keeps two units for every byte still to come, and what
        // lies past the line end is written over next.
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        while (stop - u >= 16) {
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u));
            const auto ends =
                unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(w, cr), _mm_cmpeq_epi8(w, lf))));
            const int n = ends ? __builtin_ctz(ends) : 16;
            if constexpr (sizeof(Unit) == 1) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d), w);
            } else if (unsigned(_mm_movemask_epi8(w)) & ((1u << n) - 1)) {
                for (int k = 0; k < n; ++k)
                    d[k] = decoded(u[k]);
            } else {
                const __m128i zero = _mm_setzero_si128();
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi8(w, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 8), _mm_unpackhi_epi8(w, zero));
            }
            u += n;
            d += n;
            if (ends) {
                m_dst = d;
                return reinterpret_cast<const char*>(u);
            }
        }
#endif
        while (stop - u >= 8) {
            quint64 w;
            std::memcpy(&w, u, 8);
            if (holds(w, '\r') || holds(w, '\n'))
                break;
            if constexpr (sizeof(Unit) == 1) {
                std::memcpy(d, u, 8);
            } else if (w & kHighs) {
                for (int k = 0; k < 8; ++k)
                    d[k] = decoded(u[k]);
            } else {
                for (int k = 0; k < 8; ++k)
                    d[k] = u[k];
            }
            u += 8;
            d += 8;
        }
        while (u < stop && *u != '\r' && *u != '\n')
            *d++ = decoded(*u++);
        m_dst = d;
        return reinterpret_cast<const char*>(u);
    }

    static Unit decoded(unsigned char b)
    {
        if constexpr (sizeof(Unit) == 1)
            return Unit(b);
        else
            return windows1252ToUnicode(b);
    }

    Text m_out;
    Unit* m_dst = nullptr;
    bool m_lineOpen = false; // the last piece ended inside a line
    bool m_afterCr = false; // ... right after a CR, whose LF may begin the next
    bool m_heldCtrlZ = false; // ... with a Ctrl-Z, not yet known to be the last byte
    std::vector<qsizetype>* m_breaks = nullptr;
};

// The pieces a file is read in: small enough to stay in the processor's cache between the
// read and the decoding.
constexpr qint64 kPiece = qint64{256} * 1024;

} // namespace

QString assembleWindows1252(const QByteArray& bytes)
{
    Assembler<QString> text(bytes.size());
    text.feed(bytes.constData(), bytes.size());
    return text.finish();
}

namespace {

// Reads a text file to the end of its data as a regular file, on disk or inside a CD image:
// the size the file system reports is where the room is made, not where reading stops.
template<typename Read> Read readAssembled(const DosPath& path)
{
    const std::unique_ptr<QIODevice> file = openForReading(path);
    if (!file)
        return {TextRead::Missing, {}, {}};
    const qint64 reported = file->size();
    if (reported > kMaxTextFileBytes)
        return {TextRead::TooLarge, {}, {}};
    Read read{TextRead::Ok, {}, {}};
    Assembler<decltype(read.text)> text(qsizetype(std::max<qint64>(reported, 0)));
    text.keepLineBreaks(&read.lineBreaks);
    const std::unique_ptr<char[]> piece(new char[kPiece]);
    qint64 total = 0;
    for (;;) {
        const qint64 got = file->read(piece.get(), kPiece);
        if (got < 0)
            return {TextRead::Missing, {}, {}};
        if (got == 0)
            break;
        total += got;
        if (total > kMaxTextFileBytes)
            return {TextRead::TooLarge, {}, {}};
        text.feed(piece.get(), qsizetype(got));
    }
    read.text = text.finish();
    return read;
}

} // namespace

TextFile readAssembledText(const DosPath& path) { return readAssembled<TextFile>(path); }

TextBytes readAssembledBytes(const DosPath& path) { return readAssembled<TextBytes>(path); }

} // namespace files
