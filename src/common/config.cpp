#include "config.h"

#include "app_values.h"
#include "contracts.h"
#include "platform/dos_path.h"
#include "platform/message_box.h"
#include "platform/regular_file.h"
#include "platform/text_file.h"

#include <QFile>

namespace common {

namespace {

// Pulls the file a chunk at a time, so a huge file costs no more than the values it yields.
class Reader {
public:
    explicit Reader(QIODevice& in) : m_in(in) {}
    // -1 at the end of the file.
    int peek()
    {
        if (m_pos == m_buf.size() && !fill())
            return -1;
        return static_cast<unsigned char>(m_buf.at(m_pos));
    }
    void skip() { ++m_pos; }

private:
    bool fill()
    {
        m_buf = m_in.read(64 * 1024);
        m_pos = 0;
        return !m_buf.isEmpty();
    }
    QIODevice& m_in;
    QByteArray m_buf;
    qsizetype m_pos = 0;
};

bool isLineEnd(int c) { return c == '\r' || c == '\n'; }

// Consumes a separator: a comma, or one line end (CR LF counted once).
void skipSeparator(Reader& r)
{
    const int c = r.peek();
    if (c == ',') {
        r.skip();
    } else if (c == '\r') {
        r.skip();
        if (r.peek() == '\n')
            r.skip();
    } else if (c == '\n') {
        r.skip();
    }
}

std::optional<QByteArray> readValue(Reader& r)
{
    while (r.peek() == ' ' || r.peek() == '\t')
        r.skip();
    if (r.peek() == -1)
        return std::nullopt;
    QByteArray value;
    if (r.peek() == '"') {
        r.skip();
        for (int c = r.peek(); c != -1 && c != '"'; c = r.peek()) {
            value += char(c);
            r.skip();
        }
        if (r.peek() == '"')
            r.skip();
        // Whatever stands between the closing quote and the separator is not part of it.
        while (r.peek() != -1 && r.peek() != ',' && !isLineEnd(r.peek()))
            r.skip();
    } else {
        for (int c = r.peek(); c != -1 && c != ',' && !isLineEnd(c); c = r.peek()) {
            value += char(c);
            r.skip();
        }
    }
    skipSeparator(r);
    return value;
}

} // namespace

ConfigValues readConfigValues(QIODevice& file)
{
    Reader r(file);
    ConfigValues v;
    if (auto first = readValue(r)) {
        v.cdRoot = platform::fs::decodeWindows1252(*first);
        if (auto second = readValue(r))
            v.installDir = platform::fs::decodeWindows1252(*second);
    }
    return v;
}

void ReadConfig()
{
    const QString name = StartDir + kConfigFile;
    ConfigValues v;
    if (const auto file = platform::fs::openRegularFile(platform::fs::hostPath(name)))
        v = readConfigValues(*file);
    if (v.cdRoot)
        CdRoot = rtrim(*v.cdRoot);
    if (v.installDir)
        InstallDir = rtrim(*v.installDir);
    if (!v.installDir) {
        platform::MsgBox(QStringLiteral("Unable to locate the file\r\n") + name +
                         QStringLiteral("\r\nPlease re-install the CD !"));
    }
}

} // namespace common
