/*
 * Makes sample content in memory: a long walkthrough grown from a short seed text, a bell sound as
 * a WAV image and a small binary table of levels; it also turns text into Windows-1252 bytes. The
 * random choices come from Lcg, started with a fixed number in each function that draws, so the
 * same input gives the same result on every run. The two binary builders write their numbers
 * through putLe. The walkthrough is still Unicode text with LF line ends, which toCdText can turn
 * into bytes.
 */
#include "samplegen.h"

#include "files/windows_1252_table.h"

#include <QMap>
#include <cmath>
#include <cstdint>

namespace samplegen {

namespace {

// The byte of a character; none for the five bytes the code page leaves unassigned.
std::optional<char> windows1252(char16_t c)
{
    const int byte = files::unicodeToWindows1252(c);
    if (byte < 0 || !files::windows1252Assigned((unsigned char)byte))
        return std::nullopt;
    return char(byte);
}

// Each draw moves the state, which wraps at 32 bits, so adding, removing or reordering a call
// changes what is drawn after it.
class Lcg {
public:
    explicit Lcg(std::uint32_t seed) : m_state(seed) {}
    std::uint32_t below(std::uint32_t bound)
    {
        m_state = m_state * 1664525u + 1013904223u;
        // Multiplier and increment are both odd, so the lowest state bit merely alternates;
        // dropping the low eight bits avoids such short patterns. `bound` must not be 0.
        return (m_state >> 8) % bound;
    }

private:
    std::uint32_t m_state;
};

// Words of the text in lines of at most `width` characters; later lines get `hanging` in front.
QString wrap(const QString& text, const QString& lead, const QString& hanging, int width = 72)
{
    QString out = lead;
    qsizetype lineLength = lead.size();
    bool lineHasWord = false;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        // The 1 is the space before the word. With 65 characters on the line and a width of 72, a
        // word of 6 still fits and one of 7 moves down. A word too long for any line is not split.
        if (lineHasWord && lineLength + 1 + word.size() > width) {
            out += u'\n' + hanging;
            lineLength = hanging.size();
            lineHasWord = false;
        }
        if (lineHasWord) {
            out += u' ';
            ++lineLength;
        }
        out += word;
        lineLength += word.size();
        lineHasWord = true;
    }
    return out + u'\n';
}

// The rule is measured on the heading as passed, so change case before the call: toUpper can
// lengthen a text.
QString underlined(const QString& heading, QChar rule)
{
    return heading + u'\n' + QString(heading.size(), rule) + u'\n';
}

// Lowest byte first: 22050 is 0x5622 and gives 22 56 00 00 in four bytes. `bytes` is at most 4,
// the width of `value`.
void putLe(QByteArray& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

} // namespace

// LF and CR LF both come out as CR LF. On failure `out` keeps the bytes made before the character
// that has no form.
bool toCdText(const QString& text, QByteArray& out, QString& error)
{
    out.clear();
    out.reserve(text.size() + text.size() / 30);
    int line = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue; // a CR LF source line end stays one line end
        if (c == u'\n') {
            out += "\r\n";
            ++line;
            continue;
        }
        const auto byte = windows1252(c);
        if (!byte) {
            error = QStringLiteral("line %1: U+%2 has no Windows-1252 form")
                        .arg(line)
                        .arg(int(c), 4, 16, QChar(u'0'));
            return false;
        }
        out += *byte;
    }
    return true;
}

// Mixes in floating point because the notes overlap and their sum can pass full scale; the peak is
// known only afterwards and sets the scaling. The 33075 samples make 66150 bytes of sound after a
// 44-byte header.
QByteArray introChime()
{
    constexpr int rate = 22050;
    constexpr int samples = rate * 3 / 2;
    constexpr double pi = 3.14159265358979323846;
    // A rising E major arpeggio of small bells; the partials are a bell's inharmonic ones.
    struct Note {
        double frequency, start;
    };
    const Note notes[] = {{659.26, 0.0}, {830.61, 0.11}, {987.77, 0.22}, {1318.51, 0.33}};
    // The highest partial is 1318.51 * 5.40, about 7120 Hz, below half the sample rate (11025 Hz);
    // one above that would fold back as a false tone.
    const double partials[][3] = {
        {1.0, 1.0, 3.0}, {2.76, 0.32, 6.5}, {5.40, 0.12, 11.0}}; // ratio, level, decay
    std::vector<double> mix(samples, 0.0);
    for (const Note& note : notes) {
        for (int s = int(note.start * rate); s < samples; ++s) {
            const double t = double(s) / rate - note.start;
            const double attack = std::min(1.0, t / 0.004);
            double v = 0;
            for (const auto& p : partials)
                v += p[1] * std::exp(-p[2] * t) * std::sin(2 * pi * note.frequency * p[0] * t);
            mix[s] += attack * v;
        }
    }
    // Not 0, so that a silent mix could still be divided by it.
    double peak = 1e-9;
    for (double v : mix)
        peak = std::max(peak, std::abs(v));
    QByteArray pcm;
    pcm.reserve(samples * 2);
    for (int s = 0; s < samples; ++s) {
        const double fade = std::min(1.0, double(samples - 1 - s) / (0.08 * rate)); // no click at the end
        // The loudest sample reaches at most 0.7 * 32767, about 22937, so the value fits 16 bits.
        const auto value = std::int16_t(std::lround(mix[s] / peak * fade * 0.7 * 32767));
        putLe(pcm, std::uint16_t(value), 2);
    }
    QByteArray wav("RIFF");
    // Counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk, 8 of the data
    // header, then the samples, 66186 in all.
    putLe(wav, 36 + std::uint32_t(pcm.size()), 4);
    wav += "WAVEfmt ";
    putLe(wav, 16, 4);
    putLe(wav, 1, 2); // PCM
    putLe(wav, 1, 2); // mono
    putLe(wav, rate, 4);
    putLe(wav, rate * 2, 4); // bytes a second
    putLe(wav, 2, 2); // bytes a frame
    putLe(wav, 16, 2); // bits a sample
    wav += "data";
    putLe(wav, std::uint32_t(pcm.size()), 4);
    return wav + pcm;
}

// `out` is first assigned after the seed has passed its checks, so a failure leaves it as it was.
bool expandWalkthrough(const QString& seed, QString& out, QString& error)
{
    QMap<QString, QStringList> sections;
    QString current;
    for (const QString& raw : seed.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            current = line.mid(1, line.size() - 2);
            continue;
        }
        if (current.isEmpty()) {
            error = QStringLiteral("seed: text before the first [section]");
            return false;
        }
        // A section name that comes again adds to its earlier lines.
        sections[current] << line;
    }
    // pick takes a remainder by the list's size and the heading uses first(), so an empty list
    // must be refused here. Sections with other names are ignored.
    for (const char* name :
         {"heading", "intro", "floors", "rooms", "items", "foes", "directions", "steps", "tips"}) {
        if (sections.value(QString::fromLatin1(name)).isEmpty()) {
            error =
                QStringLiteral("seed: the section [%1] is missing or empty").arg(QString::fromLatin1(name));
            return false;
        }
    }
    Lcg rng(19940611u);
    auto pick = [&rng](const QStringList& list) { return list[int(rng.below(std::uint32_t(list.size())))]; };
    // Draws for all five placeholders whether the line uses them or not, so a call always takes
    // five draws, and a placeholder repeated in a line gets the same word each time.
    auto fill = [&](QString s) {
        s.replace(QStringLiteral("{room}"), pick(sections[QStringLiteral("rooms")]));
        s.replace(QStringLiteral("{item}"), pick(sections[QStringLiteral("items")]));
        s.replace(QStringLiteral("{foe}"), pick(sections[QStringLiteral("foes")]));
        s.replace(QStringLiteral("{dir}"), pick(sections[QStringLiteral("directions")]));
        s.replace(QStringLiteral("{n}"), QString::number(2 + rng.below(9)));
        return s;
    };

    const QStringList& floors = sections[QStringLiteral("floors")];
    const QStringList& rooms = sections[QStringLiteral("rooms")];
    out = underlined(sections[QStringLiteral("heading")].first(), u'=');
    for (const QString& paragraph : sections[QStringLiteral("intro")])
        out += u'\n' + wrap(paragraph, {}, {});
    out += QStringLiteral("\nCONTENTS\n\n");
    for (int f = 0; f < floors.size(); ++f)
        out += QStringLiteral("  Chapter %1  %2\n").arg(f + 1, 2).arg(floors[f]);
    for (int f = 0; f < floors.size(); ++f) {
        out += u'\n' + underlined(QStringLiteral("CHAPTER %1: %2").arg(f + 1).arg(floors[f].toUpper()), u'=');
        // Runs on through the parts of a chapter: at most 18 parts of 21 steps, 378, which fits
        // the three-character number below.
        int step = 0;
        const int parts = 15 + int(rng.below(4));
        for (int part = 1; part <= parts; ++part) {
            out +=
                u'\n' +
                underlined(QStringLiteral("Part %1.%2: the %3").arg(f + 1).arg(part).arg(pick(rooms)), u'-');
            const int steps = 14 + int(rng.below(8));
            // Holds the step before its placeholders are filled, and starts empty in each part.
            QString previous;
            for (int s = 0; s < steps; ++s) {
                QString next = pick(sections[QStringLiteral("steps")]);
                while (next == previous) // the same step twice in a row reads as a misprint
                    next = pick(sections[QStringLiteral("steps")]);
                previous = next;
                const QString lead = QStringLiteral("%1. ").arg(++step, 3);
                out += wrap(fill(next), lead, QString(lead.size(), u' '));
            }
            if (rng.below(3) == 0)
                out += u'\n' + wrap(fill(pick(sections[QStringLiteral("tips")])), QStringLiteral("     "),
                                    QStringLiteral("     "));
        }
    }
    out += QStringLiteral("\nTHE END. The keep is quiet again, and the thorns have flowered.\n");
    return true;
}

// Gives 72 bytes: 8 of header and 4 for each level. The 16 in the header has to agree with the
// loop's bound.
QByteArray levelTable()
{
    // Sixteen levels, each a time limit in seconds and a hint count; a header names the format.
    QByteArray out("TLVL");
    putLe(out, 1, 2);
    putLe(out, 16, 2);
    Lcg rng(0x7A11u);
    for (int level = 0; level < 16; ++level) {
        // Level 0 gets 60 to 69 seconds, level 1 gets 75 to 84: the step of 15 exceeds the random
        // spread, so the limit rises with every level.
        putLe(out, 60 + 15 * std::uint32_t(level) + rng.below(10), 2);
        putLe(out, 1 + rng.below(3), 1);
        putLe(out, 0, 1);
    }
    return out;
}

} // namespace samplegen
