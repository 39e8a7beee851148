#include "files/file_copy.h"

#include "files/dos_path.h"
#include "files/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

#ifdef Q_OS_WIN
#include <QSaveFile>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/sendfile.h>
#endif
#endif

namespace files {
namespace {

#ifndef Q_OS_WIN

int retryOpenAt(int dir, const char* name, int flags, mode_t mode)
{
    int fd;
    do {
        fd = ::openat(dir, name, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool writeAll(int out, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(out, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// The kernel copies where it can (no trip through our memory); whatever it leaves, and the
// end of the data itself, is found by reading, since files such as those in /proc report
// no size and may not be copied by the kernel at all. Both file offsets always stand at the
// bytes copied so far, so each way carries on where the last one stopped.
bool copyData(int in, int out)
{
#ifdef Q_OS_LINUX
    constexpr size_t kChunk = size_t(1) << 30;
    bool kernel = true;
    bool copied = false;
    while (kernel) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kChunk, 0);
        if (n > 0) {
            copied = true;
            continue;
        }
        // The kernel stops at the size the file reports; a file that reports a size and has
        // been copied to it is at its end.
        if (n == 0 && copied)
            return true;
        if (n == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
            errno == EBADF || errno == EPERM || errno == ETXTBSY) {
            kernel = false;
            break;
        }
        return false;
    }
    while (!kernel) {
        const ssize_t n = ::sendfile(out, in, nullptr, kChunk);
        if (n > 0)
            continue;
        if (n == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
            break;
        return false;
    }
#endif
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!writeAll(out, buffer, n))
            return false;
    }
}

#ifdef Q_OS_LINUX

enum class NewFile { Copied, Failed, Unsupported };

NewFile copyAsNewFile(int in, int dir, const char* target, mode_t mode)
{
    const int out = retryOpenAt(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (out < 0)
        return NewFile::Unsupported;  // a file system without unnamed files
    if (!copyData(in, out)) {
        ::close(out);
        return NewFile::Failed;
    }
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(out);
    bool linked = ::linkat(AT_FDCWD, self.constData(), dir, target, AT_SYMLINK_FOLLOW) == 0;
    if (!linked && errno == ENOENT)  // no /proc: newer kernels let the opener link it directly
        linked = ::linkat(out, "", dir, target, AT_EMPTY_PATH) == 0;
    const int linkError = linked ? 0 : errno;
    // A failed close can mean data that never reached the file; the name goes again.
    if (::close(out) != 0 && linked) {
        ::unlinkat(dir, target, 0);
        return NewFile::Failed;
    }
    if (linked)
        return NewFile::Copied;
    // The name appeared meanwhile, or linking is not allowed here: the named way decides,
    // reading the source again from its start.
    const bool another = linkError == EEXIST || linkError == EPERM || linkError == ENOENT ||
                         linkError == EOPNOTSUPP;
    return another && ::lseek(in, 0, SEEK_SET) == 0 ? NewFile::Unsupported : NewFile::Failed;
}

#endif

#endif

} // namespace

bool isDirectory(const HostPath& path)
{
    return !path.isEmpty() && QFileInfo(path.path()).isDir();
}

bool makeDirectory(const HostPath& path)
{
    return !path.isEmpty() && QDir().mkdir(path.path());
}

CopyTarget::~CopyTarget()
{
#ifndef Q_OS_WIN
    if (m_dirHandle >= 0)
        ::close(m_dirHandle);
#endif
}

CopyTarget::CopyTarget(const HostPath& directory) : m_dir(directory.path())
{
    if (m_dir.isEmpty())
        return;
    const QStringList names =
        QDir(m_dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : names)
        m_names.add(entry);
}

bool CopyTarget::copyIn(const DosPath& source, const QString& rawName)
{
    const QString name = stripTrailingBlanksAndDots(rawName);
    if (m_dir.isEmpty() || !isSingleName(name))
        return false;
    const std::optional<Location> from = locate(source);
    CopySource opened = from ? from->openForCopy() : CopySource();
    const std::unique_ptr<QFile> in = std::move(opened.file);
    if (!in)
        return false;
    const QString existing = m_names.find(name).value_or(QString());
    const QString finalName = existing.isEmpty() ? name : existing;

#ifdef Q_OS_WIN
    QSaveFile out(QDir(m_dir).filePath(finalName));
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in->read(buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (out.write(buffer.constData(), n) != n)
            return false;
    }
    if (!out.commit())
        return false;
#else
    if (m_dirHandle < 0) {
        const QByteArray dirName = QFile::encodeName(m_dir);
        do {
            m_dirHandle = ::open(dirName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } while (m_dirHandle < 0 && errno == EINTR);
        if (m_dirHandle < 0)
            return false;
    }
    const int dir = m_dirHandle;
    const QByteArray target = QFile::encodeName(finalName);

    // A copy is never open to more than its source: it has the source's read and write
    // permissions at most, and it is never executable.
    const mode_t allowed = opened.permissions & 0666;

    // A read-only file is not replaced, as neither the desktop's copy nor cp replaces one; a
    // replaced file keeps its permissions where the source's allow them. A name the listing
    // does not hold is a new file.
    struct stat old {};
    bool replacing = !existing.isEmpty() && ::fstatat(dir, target.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacing && (S_ISDIR(old.st_mode) ||
                      (S_ISREG(old.st_mode) && ::faccessat(dir, target.constData(), W_OK, AT_EACCESS) != 0)))
        return false;
    replacing = replacing && S_ISREG(old.st_mode);

#ifdef Q_OS_LINUX
    // A new file is written with no name at all and given its name once complete: nothing
    // partial can ever be seen, even after a crash, and the directory changes once, not twice.
    if (!replacing) {
        switch (copyAsNewFile(in->handle(), dir, target.constData(), allowed)) {
        case NewFile::Copied:
            m_names.add(finalName);
            return true;
        case NewFile::Failed:
            return false;
        case NewFile::Unsupported:
            break;
        }
    }
#endif

    // A hidden name of our own beside the final one: the rename stays within one directory,
    // and the desktop's lists never show it.
    static const QByteArray prefix = ".tarvolin-" + QByteArray::number(qint64(::getpid())) + '-';
    static unsigned counter = 0;
    QByteArray temporary;
    int out = -1;
    for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
        temporary = prefix + QByteArray::number(++counter) + ".tmp";
        out = retryOpenAt(dir, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, allowed);
        if (out < 0 && errno != EEXIST)
            break;
    }
    if (out < 0)
        return false;
    bool ok = copyData(in->handle(), out);
    if (ok && replacing)
        ok = ::fchmod(out, old.st_mode & allowed) == 0;
    // A failed close can mean data that never reached the file.
    ok = (::close(out) == 0) && ok;
    ok = ok && ::renameat(dir, temporary.constData(), dir, target.constData()) == 0;
    if (!ok) {
        ::unlinkat(dir, temporary.constData(), 0);
        return false;
    }
#endif
    m_names.add(finalName);
    return true;
}

} // namespace files
