#include "common/config.h"

#include "common/app_values.h"
#include "common/contracts.h"
#include "files/dos_path.h"
#include "files/file_access.h"
#include "files/windows_1252.h"
#include "platform/message_box.h"

#include <QFile>
#include <algorithm>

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
    // Appends bytes up to the first one for which `stop` holds (or the end), at most `keep` of
    // them (-1: all); the rest of the run is passed over. A run at a time, not byte by byte.
    template<class Stop> void take(QByteArray& out, qsizetype keep, Stop stop)
    {
        while (peek() != -1) {
            const char* data = m_buf.constData();
            qsizetype end = m_pos;
            while (end < m_buf.size() && !stop(static_cast<unsigned char>(data[end])))
                ++end;
            qsizetype room = end - m_pos;
            if (keep >= 0)
                room = std::min(room, std::max<qsizetype>(keep - out.size(), 0));
            out.append(data + m_pos, room);
            const bool stopped = end < m_buf.size();
            m_pos = end;
            if (stopped)
                return;
        }
    }

private:
    bool fill()
    {
        m_buf = m_in.read(qint64{64} * 1024);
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
    if (c == '\r') {
        r.skip();
        if (r.peek() == '\n')
            r.skip();
    } else if (c == ',' || c == '\n') {
        r.skip();
    }
}

std::optional<QByteArray> readValue(Reader& r, qsizetype keep)
{
    while (r.peek() == ' ' || r.peek() == '\t')
        r.skip();
    if (r.peek() == -1)
        return std::nullopt;
    QByteArray value;
    if (r.peek() == '"') {
        r.skip();
        r.take(value, keep, [](int c) { return c == '"'; });
        if (r.peek() == '"')
            r.skip();
        // Whatever stands between the closing quote and the separator is not part of it.
        while (r.peek() != -1 && r.peek() != ',' && !isLineEnd(r.peek()))
            r.skip();
    } else {
        r.take(value, keep, [](int c) { return c == ',' || isLineEnd(c); });
    }
    skipSeparator(r);
    return value;
}

// A value longer than any path names nothing. It keeps its first characters, so what is
// shown of it still says what it was, and ends in a NUL, which no file name holds: whatever is
// appended to it names no file, and costs no more than a path of that length.
QString pathValue(const QString& read)
{
    QString value = rtrim(read);
    if (value.size() <= kMaxConfigValueChars)
        return value;
    return value.left(kMaxConfigValueChars) + QChar(u'\0');
}

} // namespace

ConfigValues readConfigValues(QIODevice& file, qsizetype keep)
{
    Reader r(file);
    ConfigValues v;
    if (auto first = readValue(r, keep)) {
        v.cdRoot = files::decodeWindows1252(*first);
        if (auto second = readValue(r, keep))
            v.installDir = files::decodeWindows1252(*second);
    }
    return v;
}

namespace {

ConfigValues readConfigFile(const QString& name)
{
    ConfigValues v;
    // One byte past the longest value there is tells an over-long value from one at the limit.
    if (const auto file = files::openForReading(files::DosPath(name)))
        v = readConfigValues(*file, kMaxConfigValueChars + 1);
    return v;
}

} // namespace

std::optional<QString> configuredInstallDir(const QString& startDir)
{
    const ConfigValues v = readConfigFile(startDir + kConfigFile);
    if (!v.installDir)
        return std::nullopt;
    return pathValue(*v.installDir);
}

void ReadConfig()
{
    const QString name = StartDir + kConfigFile;
    const ConfigValues v = readConfigFile(name);
    if (v.cdRoot)
        CdRoot = pathValue(*v.cdRoot);
    files::setCdRoot(files::DosPath(CdRoot));
    if (v.installDir)
        InstallDir = pathValue(*v.installDir);
    if (!v.installDir) {
        platform::MsgBox(QStringLiteral("Unable to locate the file\r\n") + name +
                         QStringLiteral("\r\nPlease re-install the CD !"));
    }
}

} // namespace common
