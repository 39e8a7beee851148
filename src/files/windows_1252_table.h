#pragma once
// The Windows-1252 code page, where it differs from Latin-1 (bytes 0x80 to 0x9F). No Qt, so that
// the Jet helper and the sample generator use this very table too.

namespace files {

// Unicode for each byte 0x80..0x9F; the five bytes the code page leaves unassigned (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) keep their C1 control code points.
inline constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char16_t windows1252ToUnicode(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : char16_t(byte);
}

// Whether the code page gives the byte a character of its own (all but the five above).
constexpr bool windows1252Assigned(unsigned char byte)
{
    return byte < 0x80 || byte >= 0xA0 || kWindows1252High[byte - 0x80] >= 0xA0;
}

// The byte of a character, or -1 when the code page has none.
constexpr int unicodeToWindows1252(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return int(c);
    for (int i = 0; i < 32; ++i)
        if (kWindows1252High[i] == c)
            return 0x80 + i;
    return -1;
}

} // namespace files
