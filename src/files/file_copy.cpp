#include "files/file_copy.h"

#include "files/dos_path.h"
#include "files/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <memory>

#ifdef Q_OS_WIN
#include <QSaveFile>
#else
#include <cerrno>
#include <fcntl.h>
#include <signal.h>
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

// The source's bytes: a whole file, or a span of one (a file inside an image).
struct Span {
    int fd = -1;
    qint64 offset = 0;
    qint64 length = -1; // -1: the whole file, to the end of its data
};

// A whole file: the kernel copies where it can (no trip through our memory); whatever it
// leaves, and the end of the data itself, is found by reading, since files such as those in
// /proc report no size and may not be copied by the kernel at all. Both file offsets always
// stand at the bytes copied so far, so each way carries on where the last one stopped.
bool copyWhole(int in, int out)
{
    if (::lseek(in, 0, SEEK_SET) != 0)
        return false;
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
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF ||
            errno == EPERM || errno == ETXTBSY) {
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

// One of the kernel's ways over what is left of a span, `copy(at, count)` a call of it. False
// when it failed, the span's end past the file's among it; true when it copied all, or cannot
// be used here (an error in `notHere`) and leaves `at` and `left` to the next way.
template<class Copy>
bool spanByKernel(const Copy& copy, std::initializer_list<int> notHere, qint64& at, qint64& left)
{
    constexpr qint64 kChunk = qint64(1) << 30;
    while (left > 0) {
        const ssize_t n = copy(at, std::min(left, kChunk));
        if (n > 0) {
            at += n;
            left -= n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && std::find(notHere.begin(), notHere.end(), errno) != notHere.end();
    }
    return true;
}

#endif

// A span of a file, read at its own offsets: the file's position is not used, so the image's
// own reader may share the file. A span that runs past the file's end fails.
bool copySpan(int in, qint64 offset, qint64 length, int out)
{
    qint64 at = offset;
    qint64 left = length;
#ifdef Q_OS_LINUX
    const auto kernelCopy = [in, out](qint64 from, qint64 count) {
        loff_t position = from;
        return ::copy_file_range(in, &position, out, nullptr, size_t(count), 0);
    };
    const auto send = [in, out](qint64 from, qint64 count) {
        off_t position = from;
        return ::sendfile(out, in, &position, size_t(count));
    };
    if (!spanByKernel(kernelCopy, {EXDEV, EINVAL, ENOSYS, EOPNOTSUPP, EBADF, EPERM, ETXTBSY}, at, left) ||
        !spanByKernel(send, {EINVAL, ENOSYS, EOPNOTSUPP}, at, left))
        return false;
#endif
    char buffer[64 * 1024];
    while (left > 0) {
        const ssize_t n =
            ::pread(in, buffer, size_t(std::min<qint64>(left, qint64(sizeof buffer))), off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        if (!writeAll(out, buffer, n))
            return false;
        at += n;
        left -= n;
    }
    return true;
}

// Each call copies the source from its start.
bool copyData(const Span& in, int out)
{
    return in.length < 0 ? copyWhole(in.fd, out) : copySpan(in.fd, in.offset, in.length, out);
}

// The hidden name a copy of this process may write under: ".tarvolin-<pid>-<n>.tmp".
QByteArray temporaryName(unsigned number)
{
    return ".tarvolin-" + QByteArray::number(qint64(::getpid())) + '-' + QByteArray::number(number) + ".tmp";
}

unsigned nextNumber()
{
    static unsigned counter = 0;
    return ++counter;
}

bool allDigits(QStringView text)
{
    return !text.isEmpty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A hidden file that a copy of a process no longer running left on its way: killed before it
// could rename or remove it. A process that is still there, whoever it is, keeps its files.
bool leftOverByADeadCopy(const QString& entry)
{
    static const QLatin1String prefix(".tarvolin-");
    static const QLatin1String suffix(".tmp");
    if (!entry.startsWith(prefix) || !entry.endsWith(suffix))
        return false;
    const QStringView middle =
        QStringView(entry).mid(prefix.size(), entry.size() - prefix.size() - suffix.size());
    const qsizetype dash = middle.indexOf(u'-');
    if (dash < 0 || !allDigits(middle.left(dash)) || !allDigits(middle.mid(dash + 1)))
        return false;
    const qint64 pid = middle.left(dash).toLongLong();
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max() || pid == ::getpid())
        return false;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

#ifdef Q_OS_LINUX

enum class Unnamed { Copied, Failed, Unsupported };

// The copy written as a file with no name, which takes its name only once complete: nothing
// partial can ever be seen, even after a crash or a kill. A new file is linked in under its
// name at once; one that replaces another is linked under a hidden name and renamed over the
// old one, since no call links a file over an existing name.
Unnamed copyUnnamed(const Span& in, int dir, const char* target, mode_t mode, const struct stat* replacing)
{
    const int out = retryOpenAt(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (out < 0)
        return Unnamed::Unsupported; // a file system without unnamed files
    bool ok = copyData(in, out);
    // A replaced file keeps its permissions where the source's allow them.
    if (ok && replacing)
        ok = ::fchmod(out, replacing->st_mode & mode) == 0;
    if (!ok) {
        ::close(out);
        return Unnamed::Failed;
    }
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(out);
    const auto link = [&](const QByteArray& name) {
        bool linked = ::linkat(AT_FDCWD, self.constData(), dir, name.constData(), AT_SYMLINK_FOLLOW) == 0;
        if (!linked && errno == ENOENT) // no /proc: newer kernels let the opener link it directly
            linked = ::linkat(out, "", dir, name.constData(), AT_EMPTY_PATH) == 0;
        return linked;
    };
    QByteArray name = replacing ? temporaryName(nextNumber()) : QByteArray(target);
    bool linked = link(name);
    for (int attempt = 0; replacing && !linked && errno == EEXIST && attempt < 100; ++attempt) {
        name = temporaryName(nextNumber());
        linked = link(name);
    }
    const int linkError = linked ? 0 : errno;
    // A failed close can mean data that never reached the file; the name goes again.
    if (::close(out) != 0 && linked) {
        ::unlinkat(dir, name.constData(), 0);
        return Unnamed::Failed;
    }
    if (linked && replacing && ::renameat(dir, name.constData(), dir, target) != 0) {
        ::unlinkat(dir, name.constData(), 0);
        return Unnamed::Failed;
    }
    if (linked)
        return Unnamed::Copied;
    // The name appeared meanwhile, or linking is not allowed here: the named way decides,
    // reading the source again from its start.
    const bool another =
        linkError == EEXIST || linkError == EPERM || linkError == ENOENT || linkError == EOPNOTSUPP;
    return another ? Unnamed::Unsupported : Unnamed::Failed;
}

// A replaced file is written unnamed from this size on. Below it the hidden name is used: an
// unnamed file costs the file system more work per file than a named one, which counts when
// replacing many small files, while what a killed copy of a small file leaves is small and
// goes with the next copy into the directory.
constexpr qint64 kUnnamedReplacement = qint64(1024) * 1024;

#endif

#endif

} // namespace

bool isDirectory(const HostPath& path) { return !path.isEmpty() && QFileInfo(path.path()).isDir(); }

bool makeDirectory(const HostPath& path) { return !path.isEmpty() && QDir().mkdir(path.path()); }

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
    for (const QString& entry : names) {
#ifndef Q_OS_WIN
        if (leftOverByADeadCopy(entry) && openDirectory() &&
            ::unlinkat(m_dirHandle, QFile::encodeName(entry).constData(), 0) == 0)
            continue;
#endif
        m_names.add(entry);
    }
}

bool CopyTarget::openDirectory()
{
#ifndef Q_OS_WIN
    if (m_dirHandle < 0) {
        const QByteArray dirName = QFile::encodeName(m_dir);
        do {
            m_dirHandle = ::open(dirName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } while (m_dirHandle < 0 && errno == EINTR);
    }
    return m_dirHandle >= 0;
#else
    return true;
#endif
}

bool CopyTarget::copyIn(const DosPath& source, const QString& rawName)
{
    const QString name = stripTrailingBlanksAndDots(rawName);
    if (m_dir.isEmpty() || !isSingleName(name))
        return false;
    const QString existing = m_names.find(name).value_or(QString());
    const QString finalName = existing.isEmpty() ? name : existing;
    // A second source for a file copied in now would silently take the first one's place.
    if (m_copied.contains(finalName))
        return false;
    const std::optional<Location> from = locate(source);
    CopySource opened = from ? from->openForCopy() : CopySource();
    const std::unique_ptr<QFile> in = std::move(opened.file);
    if (!in)
        return false;

#ifdef Q_OS_WIN
    QSaveFile out(QDir(m_dir).filePath(finalName));
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly) || !in->seek(opened.offset))
        return false;
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    qint64 left = opened.length < 0 ? std::numeric_limits<qint64>::max() : opened.length;
    while (left > 0) {
        const qint64 n = in->read(buffer.data(), std::min<qint64>(buffer.size(), left));
        if (n < 0 || (n == 0 && opened.length >= 0))
            return false;
        if (n == 0)
            break;
        if (out.write(buffer.constData(), n) != n)
            return false;
        left -= n;
    }
    if (!out.commit())
        return false;
#else
    if (!openDirectory())
        return false;
    const int dir = m_dirHandle;
    const QByteArray target = QFile::encodeName(finalName);
    const Span span{in->handle(), opened.offset, opened.length};

    // A copy is never open to more than its source: it has the source's read and write
    // permissions at most, and it is never executable.
    const mode_t allowed = opened.permissions & 0666;

    // A read-only file is not replaced, as neither the desktop's copy nor cp replaces one; a
    // replaced file keeps its permissions where the source's allow them. A name the listing
    // does not hold is a new file.
    struct stat old {};
    bool replacing =
        !existing.isEmpty() && ::fstatat(dir, target.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacing && (S_ISDIR(old.st_mode) ||
                      (S_ISREG(old.st_mode) && ::faccessat(dir, target.constData(), W_OK, AT_EACCESS) != 0)))
        return false;
    replacing = replacing && S_ISREG(old.st_mode);

#ifdef Q_OS_LINUX
    if (!replacing || (opened.length >= 0 ? opened.length : in->size()) >= kUnnamedReplacement) {
        switch (copyUnnamed(span, dir, target.constData(), allowed, replacing ? &old : nullptr)) {
        case Unnamed::Copied:
            m_names.add(finalName);
            m_copied.insert(finalName);
            return true;
        case Unnamed::Failed: return false;
        case Unnamed::Unsupported: break;
        }
    }
#endif

    // A hidden name of our own beside the final one: the rename stays within one directory,
    // and the desktop's lists never show it.
    QByteArray temporary;
    int out = -1;
    for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
        temporary = temporaryName(nextNumber());
        out = retryOpenAt(dir, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, allowed);
        if (out < 0 && errno != EEXIST)
            break;
    }
    if (out < 0)
        return false;
    bool ok = copyData(span, out);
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
    m_copied.insert(finalName);
    return true;
}

} // namespace files
