// The configuration reader on arbitrary bytes, checked against a plain reading of the same
// rules. The file is also read through a device that hands out a few bytes at a time (the
// first input byte says how many), since the reader works a chunk at a time and a value or
// a CR LF split between two chunks must read the same; and with a byte limit, which must
// keep exactly the first bytes of each value.
#include "common/config.h"
#include "files/windows_1252.h"

#include <QBuffer>
#include <QIODevice>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

class Trickle : public QIODevice {
public:
    Trickle(const QByteArray& bytes, qint64 step) : m_bytes(bytes), m_step(step) {}
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        const qint64 n = std::min({max, m_step, qint64(m_bytes.size()) - m_pos});
        std::copy_n(m_bytes.constData() + m_pos, n, data);
        m_pos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray& m_bytes;
    qint64 m_step;
    qint64 m_pos = 0;
};

// The rules of config.h, a byte at a time.
std::optional<QByteArray> plainValue(const QByteArray& s, qsizetype& i)
{
    const auto at = [&](qsizetype k) { return k < s.size() ? int(static_cast<unsigned char>(s[k])) : -1; };
    const auto lineEnd = [](int c) { return c == '\r' || c == '\n'; };
    while (at(i) == ' ' || at(i) == '\t')
        ++i;
    if (at(i) == -1)
        return std::nullopt;
    QByteArray v;
    if (at(i) == '"') {
        ++i;
        while (at(i) != -1 && at(i) != '"')
            v += s[i++];
        if (at(i) == '"')
            ++i;
        while (at(i) != -1 && at(i) != ',' && !lineEnd(at(i)))
            ++i;
    } else {
        while (at(i) != -1 && at(i) != ',' && !lineEnd(at(i)))
            v += s[i++];
    }
    if (at(i) == ',' || at(i) == '\n')
        ++i;
    else if (at(i) == '\r' && ++i && at(i) == '\n')
        ++i;
    return v;
}

void same(const std::optional<QString>& a, const std::optional<QString>& b, qsizetype keep = -1)
{
    if (a.has_value() != b.has_value())
        std::abort();
    if (a && (keep < 0 ? *a != *b : *a != b->left(keep)))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const qint64 step = qint64(data[0]) + 1;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));

    qsizetype i = 0;
    common::ConfigValues plain;
    if (auto first = plainValue(bytes, i)) {
        plain.cdRoot = files::decodeWindows1252(*first);
        if (auto second = plainValue(bytes, i))
            plain.installDir = files::decodeWindows1252(*second);
    }

    QBuffer whole;
    whole.setData(bytes);
    whole.open(QIODevice::ReadOnly);
    const common::ConfigValues a = common::readConfigValues(whole);
    same(a.cdRoot, plain.cdRoot);
    same(a.installDir, plain.installDir);

    Trickle trickle(bytes, step);
    trickle.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    const qsizetype keep = qsizetype(data[0] % 16);
    const common::ConfigValues b = common::readConfigValues(trickle, keep);
    same(b.cdRoot, plain.cdRoot, keep);
    same(b.installDir, plain.installDir, keep);
    return 0;
}
