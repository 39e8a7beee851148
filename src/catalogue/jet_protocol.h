#pragma once
// The byte stream the Jet helper (tarvolin-jet) writes on its standard output, shared by the
// helper that writes it and the front end that reads it. Plain C++, no Qt: the helper links
// only libmdb.
//
//   stream  = header row* end
//   header  = "TVJ1" text(table name) u32(column count) text(column name)*
//   row     = 'R' cell*            one cell per column, in column order
//   end     = 'E' u64(row count)   the last byte of the stream
//   text    = u32(byte length) bytes (UTF-8)
//   cell    = u32(byte length) bytes | u32(0xFFFFFFFF) for a null
//
// Integers are little-endian. Anything else (a wrong count, a length past the limits below,
// bytes after the end) makes the whole stream garbage.
#include <cstdint>
#include <string>
#include <string_view>

namespace catalogue::jet::protocol {

inline constexpr std::string_view kMagic{"TVJ1", 4};
inline constexpr char kRowTag = 'R';
inline constexpr char kEndTag = 'E';
inline constexpr std::uint32_t kNullLength = 0xFFFFFFFFu;

// Jet allows 255 columns and 64-character names; a memo holds at most 1 GB, but a catalogue's
// texts are far smaller, so a cell past this is taken for damage rather than buffered.
inline constexpr std::uint32_t kMaxColumns = 255;
inline constexpr std::uint32_t kMaxNameBytes = 1024;
inline constexpr std::uint32_t kMaxCellBytes = 256u << 20;

inline void appendU32(std::string& out, std::uint32_t v)
{
    const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
    out.append(b, 4);
}

inline void appendU64(std::string& out, std::uint64_t v)
{
    appendU32(out, std::uint32_t(v & 0xFFFFFFFFu));
    appendU32(out, std::uint32_t(v >> 32));
}

inline void appendText(std::string& out, std::string_view text)
{
    appendU32(out, std::uint32_t(text.size()));
    out.append(text);
}

inline void appendNull(std::string& out) { appendU32(out, kNullLength); }

} // namespace catalogue::jet::protocol
