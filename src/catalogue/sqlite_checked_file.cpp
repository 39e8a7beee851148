#include "catalogue/sqlite_checked_file.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <cstring>
#include <mutex>
#include <set>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#define TARVOLIN_CHECKED_FILE_VFS 1
#endif

namespace catalogue::sqlite {
namespace {

// The file's name as SQLite reads it in a URI: every byte that is not plainly part of a path
// is escaped, so '?', '#' and '%' in a folder name cannot end the path or add parameters.
QByteArray fileUri(const QString& path)
{
    QByteArray bytes = QFile::encodeName(QDir::fromNativeSeparators(path));
    if (!bytes.startsWith('/'))
        bytes.prepend('/'); // a drive letter: file:/C:/...
    QByteArray uri = "file:";
    for (const char c : std::as_const(bytes)) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
            std::strchr("/-._~:", c))
            uri += c;
        else
            uri += '%' + QByteArray::number(u, 16).rightJustified(2, '0');
    }
    return uri;
}

bool attachUri(sqlite3* db, const QByteArray& uri, const char* schema)
{
    const QByteArray sql = QByteArray("ATTACH DATABASE ? AS ") + schema;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    sqlite3_bind_text(st, 1, uri.constData(), int(uri.size()), SQLITE_TRANSIENT);
    const bool ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    return ok;
}

#ifdef TARVOLIN_CHECKED_FILE_VFS

// A file layer that opens nothing by name: "tvfd-N" names a descriptor offered for the
// moment of an ATTACH, and the layer reads a duplicate of it. Every other name (SQLite's own
// temporary files) goes to the default layer.
constexpr const char* kVfsName = "tarvolin-checked-file";
constexpr const char kPrefix[] = "tvfd-";

std::mutex gOfferedLock;
std::multiset<int> gOffered; // the same file may be attached on several threads at once

struct CheckedFile {
    sqlite3_file base;
    int fd;
};

sqlite3_vfs* defaultVfs()
{
    static sqlite3_vfs* const vfs = sqlite3_vfs_find(nullptr);
    return vfs;
}

// The descriptor a name offers, or -1.
int offeredDescriptor(const char* name)
{
    if (!name || std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0)
        return -1;
    const char* digits = name + sizeof kPrefix - 1;
    if (!*digits)
        return -1;
    long fd = 0;
    for (const char* p = digits; *p; ++p) {
        if (*p < '0' || *p > '9' || fd > 1000000)
            return -1;
        fd = fd * 10 + (*p - '0');
    }
    const std::lock_guard lock(gOfferedLock);
    return gOffered.count(int(fd)) ? int(fd) : -1;
}

bool ownName(const char* name) { return name && std::strncmp(name, kPrefix, sizeof kPrefix - 1) == 0; }

int fileClose(sqlite3_file* f)
{
    ::close(reinterpret_cast<CheckedFile*>(f)->fd);
    return SQLITE_OK;
}

int fileRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset)
{
    const int fd = reinterpret_cast<CheckedFile*>(f)->fd;
    auto* out = static_cast<char*>(buffer);
    int have = 0;
    while (have < amount) {
        const ssize_t got = ::pread(fd, out + have, std::size_t(amount - have), off_t(offset + have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return SQLITE_IOERR_READ;
        if (got == 0)
            break;
        have += int(got);
    }
    if (have < amount) {
        // SQLite wants the rest zeroed when the file ends early.
        std::memset(out + have, 0, std::size_t(amount - have));
        return SQLITE_IOERR_SHORT_READ;
    }
    return SQLITE_OK;
}

int fileWrite(sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_READONLY; }
int fileTruncate(sqlite3_file*, sqlite3_int64) { return SQLITE_READONLY; }
int fileSync(sqlite3_file*, int) { return SQLITE_OK; }

int fileSize(sqlite3_file* f, sqlite3_int64* size)
{
    struct stat st {};
    if (::fstat(reinterpret_cast<CheckedFile*>(f)->fd, &st) != 0)
        return SQLITE_IOERR_FSTAT;
    *size = st.st_size;
    return SQLITE_OK;
}

int fileLock(sqlite3_file*, int) { return SQLITE_OK; }
int fileCheckReservedLock(sqlite3_file*, int* out)
{
    *out = 0;
    return SQLITE_OK;
}
int fileControl(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int fileSectorSize(sqlite3_file*) { return 4096; }
int fileCharacteristics(sqlite3_file*) { return SQLITE_IOCAP_IMMUTABLE; }

// The methods in rows, in the order of SQLite's struct.
// clang-format off
const sqlite3_io_methods kFileMethods = {
    /* iVersion */ 1,      fileClose,        fileRead,        fileWrite,
    fileTruncate,          fileSync,         fileSize,        fileLock,
    /* xUnlock */ fileLock, fileCheckReservedLock, fileControl, fileSectorSize,
    fileCharacteristics,   nullptr,          nullptr,         nullptr,
    nullptr,               nullptr,          nullptr,
};
// clang-format on

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    if (!ownName(name))
        return defaultVfs()->xOpen(defaultVfs(), name, file, flags, outFlags);
    file->pMethods = nullptr;
    const int offered = offeredDescriptor(name);
    if (offered < 0 || !(flags & SQLITE_OPEN_MAIN_DB) || (flags & SQLITE_OPEN_READWRITE))
        return SQLITE_CANTOPEN;
    const int fd = ::fcntl(offered, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return SQLITE_CANTOPEN;
    auto* f = reinterpret_cast<CheckedFile*>(file);
    f->fd = fd;
    f->base.pMethods = &kFileMethods;
    if (outFlags)
        *outFlags = SQLITE_OPEN_READONLY;
    return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    if (ownName(name))
        return SQLITE_IOERR_DELETE;
    return defaultVfs()->xDelete(defaultVfs(), name, syncDir);
}

int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out)
{
    if (ownName(name)) {
        // No journal or WAL file ever stands beside a descriptor.
        *out = 0;
        return SQLITE_OK;
    }
    return defaultVfs()->xAccess(defaultVfs(), name, flags, out);
}

int vfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    if (ownName(name)) {
        if (int(std::strlen(name)) >= size)
            return SQLITE_CANTOPEN;
        std::strcpy(out, name);
        return SQLITE_OK;
    }
    return defaultVfs()->xFullPathname(defaultVfs(), name, size, out);
}

void* vfsDlOpen(sqlite3_vfs*, const char*) { return nullptr; }
void vfsDlError(sqlite3_vfs*, int size, char* out)
{
    if (size > 0)
        out[0] = '\0';
}
void (*vfsDlSym(sqlite3_vfs*, void*, const char*))(void) { return nullptr; }
void vfsDlClose(sqlite3_vfs*, void*) {}
int vfsRandomness(sqlite3_vfs*, int n, char* out) { return defaultVfs()->xRandomness(defaultVfs(), n, out); }
int vfsSleep(sqlite3_vfs*, int us) { return defaultVfs()->xSleep(defaultVfs(), us); }
int vfsCurrentTime(sqlite3_vfs*, double* out) { return defaultVfs()->xCurrentTime(defaultVfs(), out); }
int vfsGetLastError(sqlite3_vfs*, int n, char* out)
{
    return defaultVfs()->xGetLastError ? defaultVfs()->xGetLastError(defaultVfs(), n, out) : 0;
}

bool registerVfs()
{
    static const bool registered = [] {
        sqlite3_vfs* base = defaultVfs();
        if (!base)
            return false;
        static sqlite3_vfs vfs{};
        vfs.iVersion = 1;
        vfs.szOsFile = std::max(base->szOsFile, int(sizeof(CheckedFile)));
        vfs.mxPathname = base->mxPathname;
        vfs.zName = kVfsName;
        vfs.xOpen = vfsOpen;
        vfs.xDelete = vfsDelete;
        vfs.xAccess = vfsAccess;
        vfs.xFullPathname = vfsFullPathname;
        vfs.xDlOpen = vfsDlOpen;
        vfs.xDlError = vfsDlError;
        vfs.xDlSym = vfsDlSym;
        vfs.xDlClose = vfsDlClose;
        vfs.xRandomness = vfsRandomness;
        vfs.xSleep = vfsSleep;
        vfs.xCurrentTime = vfsCurrentTime;
        vfs.xGetLastError = vfsGetLastError;
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    }();
    return registered;
}

// Offers a descriptor to the layer for as long as it lives.
class Offer {
public:
    explicit Offer(int fd) : m_fd(fd)
    {
        const std::lock_guard lock(gOfferedLock);
        gOffered.insert(fd);
    }
    ~Offer()
    {
        const std::lock_guard lock(gOfferedLock);
        gOffered.erase(gOffered.find(m_fd));
    }
    Offer(const Offer&) = delete;
    Offer& operator=(const Offer&) = delete;

private:
    int m_fd;
};

#endif

} // namespace

bool attachReadOnly(sqlite3* db, int fd, const QString& hostPath, const char* schema)
{
#ifdef TARVOLIN_CHECKED_FILE_VFS
    if (fd >= 0) {
        if (!registerVfs())
            return false;
        // SQLite opens the file during the ATTACH and keeps its own duplicate after it.
        const Offer offer(fd);
        return attachUri(db,
                         "file:" + QByteArray(kPrefix) + QByteArray::number(fd) + "?vfs=" + kVfsName +
                             "&mode=ro&immutable=1",
                         schema);
    }
#else
    Q_UNUSED(fd);
#endif
    // Immutable: SQLite takes no lock and keeps no journal, so nothing appears beside it.
    return attachUri(db, fileUri(hostPath) + "?mode=ro&immutable=1", schema);
}

} // namespace catalogue::sqlite
