// The Jet helper's stream parser on arbitrary bytes. Besides the sanitizers' checks, the same
// bytes are fed whole and in pieces whose sizes the input chooses: the outcome must not
// depend on where the pipe happened to split the stream.
#include "catalogue/jet_protocol.h"
#include "catalogue/jet_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class Check : public catalogue::jet::StreamSink {
public:
    std::size_t columns = 0;
    std::uint64_t rows = 0;
    std::string digest; // what was seen, to compare the two feeds
    bool begin(std::string_view table, const std::vector<std::string_view>& names) override
    {
        if (names.empty() || names.size() > catalogue::jet::protocol::kMaxColumns)
            std::abort();
        columns = names.size();
        digest.append(table).append(1, '\0');
        for (auto n : names)
            digest.append(n).append(1, '\0');
        return true;
    }
    bool row(const std::vector<catalogue::jet::Cell>& cells) override
    {
        if (cells.size() != columns)
            std::abort();
        ++rows;
        for (const auto& c : cells)
            digest.append(c ? std::string(*c) + '\1' : std::string("\2"));
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = std::size_t(data[0]) + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    Check whole;
    catalogue::jet::StreamParser a(whole);
    a.feed(bytes);

    Check pieces;
    catalogue::jet::StreamParser b(pieces);
    for (std::size_t i = 0; i < bytes.size() && b.feed(bytes.substr(i, piece)); i += piece) {}
    if (a.complete() != b.complete() || a.failed() != b.failed() || a.rows() != b.rows() ||
        whole.digest != pieces.digest)
        std::abort();
    return 0;
}
