// Recognising a catalogue file by its content: SQLite 3, Jet 3 or Jet 4, whole or cut.
#include "catalogue/catalogue.h"

#include "files/regular_file.h"

#include <QFile>

#include <cstring>

namespace catalogue {
namespace {

std::uint32_t be32(const unsigned char* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

CatalogueFormat sqliteFormat(const unsigned char* h, qint64 size)
{
    if (size < 100)
        return CatalogueFormat::None;
    std::uint32_t pageSize = std::uint32_t(h[16]) << 8 | h[17];
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0 || size < qint64(pageSize))
        return CatalogueFormat::None;
    // The page count in the header is kept up to date by every SQLite since 3.7.0 (it is
    // valid when its "version valid for" matches the change counter): a file shorter than
    // that was cut.
    const std::uint32_t pages = be32(h + 28);
    if (pages != 0 && be32(h + 92) == be32(h + 24) && size < qint64(pages) * pageSize)
        return CatalogueFormat::None;
    return CatalogueFormat::Sqlite;
}

CatalogueFormat jetFormat(const unsigned char* h, qint64 size)
{
    if (size < 0x15)
        return CatalogueFormat::None;
    qint64 pageSize = 0;
    CatalogueFormat format = CatalogueFormat::None;
    if (h[0x14] == 0) {
        format = CatalogueFormat::Jet3;
        pageSize = 2048;
    } else if (h[0x14] == 1) {
        format = CatalogueFormat::Jet4;
        pageSize = 4096;
    } else {
        return CatalogueFormat::None;
    }
    // Jet writes whole pages; anything else was cut.
    return size % pageSize == 0 ? format : CatalogueFormat::None;
}

} // namespace

CatalogueFormat detectCatalogueFormat(QIODevice& file)
{
    const qint64 size = file.size();
    if (!file.seek(0))
        return CatalogueFormat::None;
    const QByteArray head = file.read(100);
    const auto* h = reinterpret_cast<const unsigned char*>(head.constData());
    static const char kSqlite[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                     'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    static const char kJet[16] = {'S', 't', 'a', 'n', 'd', 'a', 'r', 'd',
                                  ' ', 'J', 'e', 't', ' ', 'D', 'B', '\0'};
    if (head.size() >= 16 && std::memcmp(h, kSqlite, 16) == 0)
        return head.size() >= 100 ? sqliteFormat(h, size) : CatalogueFormat::None;
    if (head.size() >= 0x15 && std::memcmp(h + 4, kJet, 16) == 0)
        return jetFormat(h, size);
    return CatalogueFormat::None;
}

CatalogueFormat detectCatalogueFormat(const QString& hostPath)
{
    const std::unique_ptr<QFile> file = files::openRegularFile(hostPath);
    return file ? detectCatalogueFormat(*file) : CatalogueFormat::None;
}

} // namespace catalogue
