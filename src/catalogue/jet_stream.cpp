/*
 * Turns a byte stream that arrives in pieces of any size into one begin call on a sink and then
 * one row call for each row record. feed loops over the bytes at hand, and the stage decides
 * whether parseHeader or parseRecord reads the next record. Each parser either takes a whole
 * record or asks for more bytes, in which case the unread tail waits in m_pending and is parsed
 * again from its start. The stage moves from Header through Rows to Done, and Failed is final.
 */
#include "catalogue/jet_stream.h"

#include "catalogue/jet_protocol.h"

#include <cstring>

namespace catalogue::jet {
namespace {

namespace proto = protocol;

// Bounds-checked reading from the bytes at hand; "short" means the record is not whole yet.
class Cursor {
public:
    explicit Cursor(std::string_view in) : m_in(in) {}
    std::size_t used() const { return m_pos; }
    bool u32(std::uint32_t& v)
    {
        // m_pos never passes the size, so this subtraction cannot wrap; the same form in bytes()
        // holds for any n, where m_pos + n might overflow.
        if (m_in.size() - m_pos < 4)
            return false;
        const auto* p = reinterpret_cast<const unsigned char*>(m_in.data() + m_pos);
        v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
            std::uint32_t(p[3]) << 24;
        m_pos += 4;
        return true;
    }
    bool u64(std::uint64_t& v)
    {
        std::uint32_t lo = 0, hi = 0;
        // All eight bytes are checked at once, so neither u32 call below can fail and a short
        // input leaves the position unmoved.
        if (m_in.size() - m_pos < 8)
            return false;
        u32(lo);
        u32(hi);
        v = std::uint64_t(hi) << 32 | lo;
        return true;
    }
    bool bytes(std::size_t n, std::string_view& out)
    {
        if (m_in.size() - m_pos < n)
            return false;
        out = m_in.substr(m_pos, n);
        m_pos += n;
        return true;
    }
    bool atEnd() const { return m_pos == m_in.size(); }

private:
    std::string_view m_in;
    std::size_t m_pos = 0;
};

// A name must be something SQL can quote: not empty, no NUL.
bool goodName(std::string_view s) { return !s.empty() && s.find('\0') == std::string_view::npos; }

} // namespace

StreamParser::Step StreamParser::parseHeader(std::string_view in, std::size_t& used)
{
    // Refuse a wrong start as soon as its first bytes are seen.
    const std::size_t seen = std::min(in.size(), proto::kMagic.size());
    if (in.substr(0, seen) != proto::kMagic.substr(0, seen))
        return Step::Bad;
    Cursor c(in);
    std::string_view magic, table;
    std::uint32_t len = 0, count = 0;
    if (!c.bytes(proto::kMagic.size(), magic) || !c.u32(len))
        return Step::Incomplete;
    // A length is judged before its bytes are awaited; otherwise an absurd one would make feed go
    // on collecting bytes.
    if (len > proto::kMaxNameBytes)
        return Step::Bad;
    if (!c.bytes(len, table) || !c.u32(count))
        return Step::Incomplete;
    if (!goodName(table) || count == 0 || count > proto::kMaxColumns)
        return Step::Bad;
    std::vector<std::string_view> names;
    names.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string_view name;
        if (!c.u32(len))
            return Step::Incomplete;
        if (len > proto::kMaxNameBytes)
            return Step::Bad;
        if (!c.bytes(len, name))
            return Step::Incomplete;
        if (!goodName(name))
            return Step::Bad;
        names.push_back(name);
    }
    // The sink hears of the header only once every name is in, because an incomplete header is
    // parsed again from its first byte.
    if (!m_sink.begin(table, names))
        return Step::Bad;
    m_columns = count;
    m_cells.assign(count, std::nullopt);
    used = c.used();
    return Step::Record;
}

StreamParser::Step StreamParser::parseRecord(std::string_view in, std::size_t& used)
{
    if (in.empty())
        return Step::Incomplete;
    // The cursor starts behind the tag byte, which is why used is 1 + c.used() below.
    Cursor c(in.substr(1));
    if (in[0] == proto::kEndTag) {
        std::uint64_t count = 0;
        if (!c.u64(count))
            return Step::Incomplete;
        // An end record that says 3 after 2 delivered rows makes the stream bad, so lost rows do
        // not pass unnoticed.
        if (count != m_rows)
            return Step::Bad;
        used = 1 + c.used();
        m_stage = Stage::Done;
        return Step::Record;
    }
    if (in[0] != proto::kRowTag)
        return Step::Bad;
    for (std::uint32_t i = 0; i < m_columns; ++i) {
        std::uint32_t len = 0;
        if (!c.u32(len))
            return Step::Incomplete;
        // The null mark has to be tested before the limit, since 0xFFFFFFFF is also larger than
        // kMaxCellBytes.
        if (len == proto::kNullLength) {
            m_cells[i] = std::nullopt;
            continue;
        }
        if (len > proto::kMaxCellBytes)
            return Step::Bad;
        std::string_view value;
        if (!c.bytes(len, value))
            return Step::Incomplete;
        // The cells are views into the input. After an incomplete row they may dangle, but the
        // retry sets every cell again before the sink sees them.
        m_cells[i] = value;
    }
    if (!m_sink.row(m_cells))
        return Step::Bad;
    ++m_rows;
    used = 1 + c.used();
    return Step::Record;
}

bool StreamParser::feed(std::string_view bytes)
{
    if (m_stage == Stage::Failed)
        return false;
    // An empty piece is accepted even after the end record; only real bytes there count as
    // trailing garbage.
    if (bytes.empty())
        return true;
    if (m_stage == Stage::Done) {
        m_stage = Stage::Failed;
        return false;
    }
    // Parse straight from the caller's bytes when nothing is pending; keep only a tail.
    std::string_view in = bytes;
    // From here in may view m_pending, so m_pending must stay unchanged until the loop is over.
    if (!m_pending.empty()) {
        m_pending.append(bytes);
        in = m_pending;
    }
    std::size_t offset = 0;
    while (offset < in.size()) {
        if (m_stage == Stage::Done) { // bytes after the end record
            m_stage = Stage::Failed;
            break;
        }
        std::size_t used = 0;
        const std::string_view rest = in.substr(offset);
        const Step step = m_stage == Stage::Header ? parseHeader(rest, used) : parseRecord(rest, used);
        if (step == Step::Bad) {
            m_stage = Stage::Failed;
            break;
        }
        if (step == Step::Incomplete)
            break;
        if (m_stage == Stage::Header)
            m_stage = Stage::Rows;
        offset += used;
    }
    if (m_stage == Stage::Failed) {
        m_pending.clear();
        m_pending.shrink_to_fit();
        return false;
    }
    // Tells which buffer in views: the consumed front of m_pending is erased, or the caller's
    // unread tail is copied because those bytes are only borrowed.
    if (in.data() == m_pending.data()) {
        m_pending.erase(0, offset);
    } else {
        m_pending.assign(in.substr(offset));
    }
    return true;
}

} // namespace catalogue::jet
