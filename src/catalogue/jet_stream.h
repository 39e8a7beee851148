#pragma once
// Reads the Jet helper's stream (jet_protocol.h) as it arrives, in pieces of any size, and
// hands each complete record to a sink. Plain C++ so that a fuzz target can build it alone.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace catalogue::jet {

using Cell = std::optional<std::string_view>; // nullopt for a null

class StreamSink {
public:
    virtual ~StreamSink() = default;
    // The views live until the call returns. Returning false stops the stream.
    virtual bool begin(std::string_view table, const std::vector<std::string_view>& columns) = 0;
    virtual bool row(const std::vector<Cell>& cells) = 0;
};

class StreamParser {
public:
    explicit StreamParser(StreamSink& sink) : m_sink(sink) {}

    // False from the first malformed byte (or a refusing sink) on; later calls change nothing.
    bool feed(std::string_view bytes);
    // The stream ended with its end record and nothing after it.
    bool complete() const { return m_stage == Stage::Done; }
    bool failed() const { return m_stage == Stage::Failed; }
    std::uint64_t rows() const { return m_rows; }

private:
    enum class Stage { Header, Rows, Done, Failed };
    enum class Step { Record, Incomplete, Bad };
    Step parseHeader(std::string_view in, std::size_t& used);
    Step parseRecord(std::string_view in, std::size_t& used);

    StreamSink& m_sink;
    Stage m_stage = Stage::Header;
    std::string m_pending; // the start of a record not yet whole
    std::uint32_t m_columns = 0;
    std::uint64_t m_rows = 0;
    std::vector<Cell> m_cells;
};

} // namespace catalogue::jet
