#include "table_stream.h"

#include "catalogue/jet_protocol.h"
#include "files/windows_1252_table.h"

#include <mdbtools.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace jethelper {

namespace {

namespace proto = catalogue::jet::protocol;

constexpr int kOffsetMask = 0x1FFF; // row offsets carry two flag bits above this

// libmdb decodes Jet 3 text as ISO-8859-1 here (see main), which keeps every byte; this maps
// the 0x80-0x9F range, where Windows-1252 differs, to its real characters. The five bytes
// Windows-1252 leaves undefined stay the control characters they are.
void fixWindows1252(std::string& s)
{
    if (s.find('\xC2') == std::string::npos)
        return;
    std::string out;
    out.reserve(s.size() + 8);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == 0xC2 && i + 1 < s.size()) {
            const unsigned char n = static_cast<unsigned char>(s[i + 1]);
            if (n >= 0x80 && n <= 0x9F && files::windows1252Assigned(n)) {
                // Every one of them lies between U+0100 and U+FFFF: two or three UTF-8 bytes.
                const char16_t u = files::windows1252ToUnicode(n);
                if (u >= 0x800) {
                    out += char(0xE0 | (u >> 12));
                    out += char(0x80 | ((u >> 6) & 0x3F));
                } else {
                    out += char(0xC0 | (u >> 6));
                }
                out += char(0x80 | (u & 0x3F));
                ++i;
                continue;
            }
        }
        out += char(c);
    }
    s.swap(out);
}

class Reader {
public:
    explicit Reader(MdbHandle* mdb) : m_mdb(mdb), m_jet3(mdb->f->jet_version == MDB_VER_JET3) {}

    std::string name(const char* stored) const
    {
        std::string s(stored);
        if (m_jet3)
            fixWindows1252(s);
        return s;
    }

    // Jet text (Jet 3 bytes, Jet 4 UCS-2 or its compressed form) as UTF-8.
    bool decode(const char* src, std::size_t size, std::string& out)
    {
        // Every source byte yields at most one character of at most three UTF-8 bytes.
        m_scratch.resize(size * 3 + 16);
        const int n = mdb_unicode2ascii(m_mdb, src, size, m_scratch.data(), m_scratch.size());
        if (n < 0 || std::size_t(n) >= m_scratch.size())
            return false;
        out.assign(m_scratch.data(), std::size_t(n));
        if (m_jet3)
            fixWindows1252(out);
        return true;
    }

    // A memo or OLE value: kept inline in the row, on one other page, or as a chain of pages.
    // libmdb's own memo reader stops at its bind buffer; this one reads the value whole.
    bool readLongValue(int start, int size, std::string& out)
    {
        out.clear();
        if (size < MDB_MEMO_OVERHEAD)
            return true;
        const auto* page = m_mdb->pg_buf;
        const std::uint32_t header = std::uint32_t(mdb_get_int32(m_mdb->pg_buf, start));
        if (header & 0x80000000u) {
            out.assign(reinterpret_cast<const char*>(page) + start + MDB_MEMO_OVERHEAD,
                       std::size_t(size - MDB_MEMO_OVERHEAD));
            return true;
        }
        int pgRow = int(mdb_get_int32(m_mdb->pg_buf, start + 4));
        void* buf = nullptr;
        int rowStart = 0;
        std::size_t len = 0;
        if (header & 0x40000000u) {
            if (mdb_find_pg_row(m_mdb, pgRow, &buf, &rowStart, &len) != 0)
                return false;
            out.assign(static_cast<const char*>(buf) + rowStart, len);
            return true;
        }
        if (header & 0xFF000000u)
            return false;
        const std::size_t total = header & 0x00FFFFFFu;
        // Each page of the chain starts with the address of the next; every page adds bytes,
        // so a looping chain ends at the declared length.
        while (pgRow != 0) {
            if (mdb_find_pg_row(m_mdb, pgRow, &buf, &rowStart, &len) != 0 || len <= 4)
                return false;
            const char* chunk = static_cast<const char*>(buf) + rowStart;
            out.append(chunk + 4, len - 4);
            if (out.size() > total)
                return false;
            pgRow = int(mdb_get_int32(buf, rowStart));
        }
        return out.size() == total;
    }

    bool jet3() const { return m_jet3; }

private:
    MdbHandle* m_mdb;
    bool m_jet3;
    std::vector<char> m_scratch;
};

class Output {
public:
    explicit Output(std::FILE* stream) : m_stream(stream) { m_buf.reserve(kChunk * 2); }
    std::string& buffer() { return m_buf; }
    bool maybeFlush() { return m_buf.size() < kChunk || flush(); }
    bool flush()
    {
        if (!m_buf.empty() && std::fwrite(m_buf.data(), 1, m_buf.size(), m_stream) != m_buf.size())
            return false;
        m_buf.clear();
        return std::fflush(m_stream) == 0;
    }

private:
    // Small enough that the front end copies rows while the helper still reads pages.
    static constexpr std::size_t kChunk = 1 << 14;
    std::FILE* m_stream;
    std::string m_buf;
};

bool sameFolded(const char* a, const char* b)
{
    gchar* fa = g_utf8_casefold(a, -1);
    gchar* fb = g_utf8_casefold(b, -1);
    const bool same = std::strcmp(fa, fb) == 0;
    g_free(fa);
    g_free(fb);
    return same;
}

// Table names match without case; an exact match wins over one that differs in case only.
MdbCatalogEntry* findTable(MdbHandle* mdb, const Reader& reader, const std::string& wanted)
{
    MdbCatalogEntry* folded = nullptr;
    for (unsigned int i = 0; mdb->catalog && i < mdb->catalog->len; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE)
            continue;
        const std::string name = reader.name(entry->object_name);
        if (name == wanted)
            return entry;
        if (!folded && g_utf8_validate(name.c_str(), -1, nullptr) &&
            g_utf8_validate(wanted.c_str(), -1, nullptr) && sameFolded(name.c_str(), wanted.c_str()))
            folded = entry;
    }
    return folded;
}

// A cut file shows as tables whose definition page lies past its end (libmdb reads such a page
// as empty and goes on). Checked for every table, not only the one asked for: a catalogue that
// lost part of itself is not trusted.
bool catalogueInsideFile(MdbHandle* mdb, const char* file)
{
    struct stat st {};
    if (stat(file, &st) != 0 || mdb->fmt->pg_size <= 0 || st.st_size % mdb->fmt->pg_size != 0)
        return false;
    const auto pages = static_cast<unsigned long>(st.st_size / mdb->fmt->pg_size);
    for (unsigned int i = 0; mdb->catalog && i < mdb->catalog->len; ++i) {
        const auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && entry->table_pg >= pages)
            return false;
    }
    return true;
}

// One value of the row as text; false when the row is damaged.
bool cellText(MdbHandle* mdb, Reader& reader, MdbColumn* col, const MdbField& f, std::string& out)
{
    const int pageSize = int(mdb->fmt->pg_size);
    if (col->col_type == MDB_BOOL) {
        // A Yes/No value lives in the null mask: a set bit is Yes.
        out.assign(1, f.is_null ? '0' : '1');
        return true;
    }
    if (f.start < 0 || f.siz < 0 || f.start + f.siz > pageSize)
        return false;
    const char* raw = reinterpret_cast<const char*>(mdb->pg_buf) + f.start;
    switch (col->col_type) {
    case MDB_TEXT: return reader.decode(raw, std::size_t(f.siz), out);
    case MDB_MEMO: {
        std::string bytes;
        return reader.readLongValue(f.start, f.siz, bytes) && reader.decode(bytes.data(), bytes.size(), out);
    }
    case MDB_OLE: return reader.readLongValue(f.start, f.siz, out);
    case MDB_BINARY: out.assign(raw, std::size_t(f.siz)); return true;
    case MDB_NUMERIC: {
        char* s = mdb_numeric_to_string(mdb, f.start, col->col_scale, col->col_prec);
        out = s ? s : "";
        g_free(s);
        return s != nullptr;
    }
    default: {
        char* s = mdb_col_to_string(mdb, mdb->pg_buf, f.start, col->col_type, f.siz);
        out = s ? s : "";
        g_free(s);
        return s != nullptr;
    }
    }
}

void setEnv(const char* name, const char* value)
{
#ifdef _WIN32
    _putenv_s(name, value ? value : "");
#else
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
#endif
}

} // namespace

int streamTable(const char* file, const char* wantedTable, std::FILE* stream)
{
    MdbHandle* mdb = mdb_open(file, MDB_NOFLAGS);
    if (!mdb)
        return kCannotOpen;
    // Locale-free and sortable, rather than the C library's "%x %X".
    mdb_set_date_fmt(mdb, "%Y-%m-%d %H:%M:%S");
    mdb_set_shortdate_fmt(mdb, "%Y-%m-%d");
    Reader reader(mdb);
    if (!mdb_read_catalog(mdb, MDB_TABLE)) {
        mdb_close(mdb);
        return kNoTable;
    }
    if (!catalogueInsideFile(mdb, file)) {
        mdb_close(mdb);
        return kDamaged;
    }
    MdbCatalogEntry* entry = findTable(mdb, reader, wantedTable);
    MdbTableDef* table = entry ? mdb_read_table(entry) : nullptr;
    if (!table || !mdb_read_columns(table) || table->num_cols == 0 || table->num_cols > proto::kMaxColumns ||
        table->columns->len != table->num_cols) {
        if (table)
            mdb_free_tabledef(table);
        mdb_close(mdb);
        return table ? kDamaged : kNoTable;
    }
    const unsigned int cols = table->num_cols;

    Output output(stream);
    std::string& out = output.buffer();
    out.append(proto::kMagic);
    proto::appendText(out, reader.name(entry->object_name));
    proto::appendU32(out, cols);
    for (unsigned int i = 0; i < cols; ++i)
        proto::appendText(out,
                          reader.name(static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i))->name));

    int status = kOk;
    std::vector<std::string> values(cols);
    std::vector<char> present(cols);
    std::vector<char> isNull(cols);
    MdbField fields[256];
    std::uint64_t rows = 0;
    mdb_rewind_table(table);
    while (status == kOk && mdb_fetch_row(table)) {
        // mdb_fetch_row leaves the row's page in pg_buf and cur_row one past it; the row is
        // taken apart again here because the bound form cannot tell a null from "".
        int rowStart = 0;
        std::size_t rowSize = 0;
        if (table->cur_row == 0 || mdb_find_row(mdb, int(table->cur_row - 1), &rowStart, &rowSize) != 0) {
            status = kDamaged;
            break;
        }
        const int n = mdb_crack_row(table, rowStart & kOffsetMask, rowSize, fields);
        if (n < int(cols)) {
            status = kDamaged;
            break;
        }
        std::fill(present.begin(), present.end(), 0);
        std::fill(isNull.begin(), isNull.end(), 1);
        for (unsigned int i = 0; i < cols && status == kOk; ++i) {
            const MdbField& f = fields[i];
            if (f.colnum < 0 || unsigned(f.colnum) >= cols || present[f.colnum]) {
                status = kDamaged;
                break;
            }
            present[f.colnum] = 1;
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, f.colnum));
            if (f.is_null && col->col_type != MDB_BOOL)
                continue;
            if (!cellText(mdb, reader, col, f, values[f.colnum]) ||
                values[f.colnum].size() > proto::kMaxCellBytes) {
                status = kDamaged;
                break;
            }
            isNull[f.colnum] = 0;
        }
        if (status != kOk)
            break;
        out += proto::kRowTag;
        for (unsigned int c = 0; c < cols; ++c) {
            if (isNull[c])
                proto::appendNull(out);
            else
                proto::appendText(out, values[c]);
        }
        ++rows;
        if (!output.maybeFlush())
            status = kWriteFailed;
    }
    // A read that stopped early (a page past the end of a cut file, a broken page map) shows
    // as fewer rows than the table definition counts.
    if (status == kOk && rows != table->num_rows)
        status = kDamaged;
    if (status == kOk) {
        out += proto::kEndTag;
        proto::appendU64(out, rows);
        if (!output.flush())
            status = kWriteFailed;
    }
    mdb_free_tabledef(table);
    mdb_close(mdb);
    return status;
}

void setFixedDecoding()
{
    // Jet 3 bytes pass through unchanged (fixWindows1252 finishes the job), everything comes
    // out as UTF-8, no debug options, whatever the user's environment says.
    setEnv("MDB_JET3_CHARSET", "ISO-8859-1");
    setEnv("MDBICONV", "UTF-8");
    setEnv("MDB_ICONV", "UTF-8");
    setEnv("MDBOPTS", nullptr);
}

} // namespace jethelper
