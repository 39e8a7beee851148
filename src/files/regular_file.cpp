#include "files/regular_file.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <QFileInfo>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace files {

std::unique_ptr<QFile> openRegularFile(const HostPath& path, unsigned* permissions)
{
    const QString& hostPath = path.path();
    // No file system holds a NUL in a name; the system would open the name before it.
    if (hostPath.isEmpty() || hostPath.contains(QChar(u'\0')))
        return nullptr;
    auto file = std::make_unique<QFile>();
#ifdef Q_OS_WIN
    // Windows opens named pipes and devices only through their own namespaces.
    if (!QFileInfo(hostPath).isFile())
        return nullptr;
    file->setFileName(hostPath);
    if (!file->open(QIODevice::ReadOnly))
        return nullptr;
    if (permissions)
        *permissions = 0666;
#else
    const QByteArray name = QFile::encodeName(hostPath);
    int fd;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // Regular files never block; the flag only mattered for the open.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file->open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    if (permissions)
        *permissions = st.st_mode & 0777;
#endif
    return file;
}

std::optional<QByteArray> readRegularFile(const HostPath& path, qint64 limit, ReadFailure* failure)
{
    const std::unique_ptr<QFile> file = openRegularFile(path);
    if (!file) {
        if (failure)
            *failure = ReadFailure::NotReadable;
        return std::nullopt;
    }
    return readToEnd(*file, limit, failure);
}

std::optional<QByteArray> readToEnd(QFile& file, qint64 limit, ReadFailure* failure)
{
    auto fail = [failure](ReadFailure why) -> std::optional<QByteArray> {
        if (failure)
            *failure = why;
        return std::nullopt;
    };
    if (failure)
        *failure = ReadFailure::None;
    const qint64 reported = file.size();
    if (reported > limit)
        return fail(ReadFailure::TooLarge);
    QByteArray bytes;
    // The reported size is a hint, not the end: read until the file says there is no more.
    bytes.resize(qsizetype(std::min<qint64>(std::max<qint64>(reported, 0) + 1, limit + 1)));
    qint64 have = 0;
    for (;;) {
        if (have == bytes.size()) {
            if (have > limit)
                return fail(ReadFailure::TooLarge);
            bytes.resize(
                qsizetype(std::min<qint64>(std::max<qint64>(have * 2, qint64{64} * 1024), limit + 1)));
        }
        const qint64 got = file.read(bytes.data() + have, bytes.size() - have);
        if (got < 0)
            return fail(ReadFailure::NotReadable);
        if (got == 0)
            break;
        have += got;
    }
    if (have > limit)
        return fail(ReadFailure::TooLarge);
    bytes.resize(qsizetype(have));
    return bytes;
}

} // namespace files
