/*
 * Keeps temporary directories whose files other programs may have open, and deletes one only after
 * checking that no such program is left. PrivateDirectory makes its directory on the first path()
 * and keeps a record in it of this run and the programs noted; tidy() checks those programs and
 * then, on Linux, what /proc shows. removeLeftPrivateDirectories() reads the same records to judge
 * directories of ended runs. The registry leads notePrivateUser() from a path to its directory;
 * its mutex is taken before a directory's own, never while one is held.
 */
#include "files/private_directory.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <string>
#include <string_view>

#ifdef Q_OS_UNIX
#include <sys/statvfs.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#endif

namespace files {

namespace {

const QString kRecord = QStringLiteral(".run");
// These must match the prefixes given to PrivateDirectory: a directory made with another prefix is
// not found by a later run.
const QStringList kPatterns{QStringLiteral("tarvolin-cd-*"), QStringLiteral("tarvolin-text-*")};

// A process as "pid start": the start time tells a process from a later one given the same id.
// Empty when there is no such process.
QByteArray processIdentity(qint64 pid)
{
#if defined(Q_OS_LINUX)
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // The name in parentheses may hold blanks; the fields after it do not. The start time is
    // the 22nd field, the 20th after the name.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return {};
    // Skips the parenthesis and the blank after it, so fields[0] is the state (field 3) and
    // fields[19] the start time (field 22).
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // A process that has ended but was not yet waited for (a zombie) runs no more.
    if (fields.size() < 20 || fields[0] == "Z" || fields[0] == "X")
        return {};
    return QByteArray::number(pid) + ' ' + fields[19];
#elif defined(Q_OS_UNIX)
    // Signal 0 only asks whether the process exists; EPERM means it does but belongs to someone
    // else.
    if (pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno != EPERM))
        return {};
    // No start time is read here, so a later process with the same id counts as the same one.
    return QByteArray::number(pid) + " 0";
#else
    Q_UNUSED(pid);
    return {};
#endif
}

// Asks for the identity of the pid anew and compares the whole text: "812 4711" no longer runs if
// 812 now started at 9000. An unreadable number becomes pid 0, which has no identity.
bool stillRuns(const QByteArray& identity)
{
    const qint64 pid = identity.split(' ').value(0).toLongLong();
    return !identity.isEmpty() && processIdentity(pid) == identity;
}

QByteArray ownIdentity()
{
    static const QByteArray identity = processIdentity(QCoreApplication::applicationPid());
    return identity;
}

struct Record {
    // Tells a missing record, which may still be on its way, from one that names no run.
    bool found = false;
    QByteArray run; // the run that made the directory
    std::vector<QByteArray> users; // the programs started on it
};

Record readRecord(const QString& dir)
{
    Record r;
    QFile f(dir + u'/' + kRecord);
    if (!f.open(QIODevice::ReadOnly))
        return r;
    r.found = true;
    // The line "program 812 4711" yields the user "812 4711", the form processIdentity() returns.
    for (const QByteArray& line : f.read(qint64(64) * 1024).split('\n')) {
        if (line.startsWith("run "))
            r.run = line.mid(4);
        else if (line.startsWith("program "))
            r.users.push_back(line.mid(8));
    }
    return r;
}

// Which of `dirs` a process other than this one uses: its working directory, its program or
// root, a file it holds open or has mapped lies at or below one of them.
std::vector<bool> usedByProcesses(const QStringList& dirs)
{
    // One answer for each entry of dirs, in the same order. False also stands for "could not be
    // found out", as when /proc cannot be opened.
    std::vector<bool> used(size_t(dirs.size()), false);
#if defined(Q_OS_LINUX)
    std::vector<std::string> roots;
    for (const QString& d : dirs)
        roots.push_back(QFile::encodeName(QDir::cleanPath(d)).toStdString());
    const auto check = [&](std::string_view path) {
        for (size_t i = 0; i < roots.size(); ++i) {
            const std::string& root = roots[i];
            // The character after the root must be a slash: /tmp/a-1 covers /tmp/a-1/x but not
            // /tmp/a-12. It is read only when the path is longer than the root.
            if (path.substr(0, root.size()) == root &&
                (path.size() == root.size() || path[root.size()] == '/'))
                used[i] = true;
        }
    };
    const auto checkLink = [&](int dirFd, const char* name) {
        char target[4096];
        // readlinkat() ends the target with no NUL, so its length has to come from n.
        const ssize_t n = ::readlinkat(dirFd, name, target, sizeof target);
        if (n > 0)
            check(std::string_view(target, size_t(n)));
    };
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return used;
    const std::string self = std::to_string(::getpid());
    const uid_t me = ::getuid();
    while (const dirent* e = ::readdir(proc)) {
        const std::string_view name(e->d_name);
        if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos || name == self)
            continue;
        const std::string base = "/proc/" + std::string(name);
        struct stat st {};
        if (::stat(base.c_str(), &st) != 0 || (me != 0 && st.st_uid != me))
            continue;
        // All further reads go through this descriptor, so they stay with this process even if it
        // ends and its id is given out again.
        const int baseFd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (baseFd < 0)
            continue;
        for (const char* link : {"cwd", "exe", "root"})
            checkLink(baseFd, link);
        const int fdFd = ::openat(baseFd, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // On success fdopendir() takes over fdFd and closedir() closes it; only when it fails is
        // fdFd closed by hand.
        if (DIR* fds = fdFd >= 0 ? ::fdopendir(fdFd) : nullptr) {
            while (const dirent* f = ::readdir(fds))
                if (f->d_name[0] != '.')
                    checkLink(::dirfd(fds), f->d_name);
            ::closedir(fds);
        } else if (fdFd >= 0) {
            ::close(fdFd);
        }
        // A mapped file stays in use after its descriptor is closed (a program's own code).
        const int mapsFd = ::openat(baseFd, "maps", O_RDONLY | O_CLOEXEC);
        if (FILE* maps = mapsFd >= 0 ? ::fdopen(mapsFd, "r") : nullptr) {
            char* line = nullptr;
            size_t size = 0;
            ssize_t n;
            while ((n = ::getline(&line, &size, maps)) > 0) {
                std::string_view l(line, size_t(n));
                // The columns before the file name hold no slash, so the first one starts the
                // path. Anonymous mappings have none. The rest of the line is taken whole because
                // names may contain blanks.
                const size_t slash = l.find('/');
                if (slash == std::string_view::npos)
                    continue;
                l = l.substr(slash);
                while (!l.empty() && l.back() == '\n')
                    l.remove_suffix(1);
                check(l);
            }
            // getline() reuses and enlarges this one buffer, so it is freed once, after the last
            // line.
            std::free(line);
            std::fclose(maps);
        } else if (mapsFd >= 0) {
            ::close(mapsFd);
        }
        ::close(baseFd);
    }
    ::closedir(proc);
#else
    Q_UNUSED(dirs);
#endif
    return used;
}

// Every private directory of this run, so that a program's start can be noted where its copy lies.
struct Registry {
    std::mutex mutex;
    std::vector<PrivateDirectory*> dirs;
};

Registry& registry()
{
    // Built during the first PrivateDirectory constructor, hence destroyed after even a static
    // PrivateDirectory.
    static Registry r;
    return r;
}

bool removeTree(const QString& dir)
{
    // Entries can only be removed from a directory that is writable, and the copies may be kept
    // read-only.
    makeTreeWritable(dir);
    QDir(dir).removeRecursively();
    return !QFileInfo::exists(dir);
}

} // namespace

PrivateDirectory::PrivateDirectory(QString prefix) : m_prefix(std::move(prefix))
{
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    r.dirs.push_back(this);
}

PrivateDirectory::~PrivateDirectory()
{
    // Runs before the registry is locked, so the two mutexes are not taken in the opposite order
    // to notePrivateUser(). If it returns false, the directory stays for a later run.
    tidy();
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    std::erase(r.dirs, this);
}

bool PrivateDirectory::holds(const QString& path)
{
    const std::lock_guard lock(m_mutex);
    // Compares text only, so the path must be spelled as path() returned it. The added slash keeps
    // out neighbours whose names merely begin alike.
    return !m_path.isEmpty() && (path == m_path || path.startsWith(m_path + u'/'));
}

QString PrivateDirectory::path()
{
    const std::lock_guard lock(m_mutex);
    if (m_path.isEmpty()) {
        QTemporaryDir dir(QDir::tempPath() + u'/' + m_prefix + QStringLiteral("-XXXXXX"));
        if (!dir.isValid())
            return {};
        // Otherwise the directory would go with the local object at the end of this block.
        dir.setAutoRemove(false);
        m_path = dir.path();
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Without a record a later run could not tell who uses the directory, so it is given up;
        // the next call tries again.
        if (!writeRecord()) {
            QDir(m_path).removeRecursively();
            m_path.clear();
        }
    }
    return m_path;
}

void PrivateDirectory::noteUser(qint64 pid)
{
    // The process must still exist at this point; one that has already ended has no identity and
    // is not noted.
    const QByteArray identity = processIdentity(pid);
    const std::lock_guard lock(m_mutex);
    if (identity.isEmpty() || m_path.isEmpty())
        return;
    m_users.push_back(identity);
    writeRecord();
}

// The record names this run and the programs started on the copies, for the run that finds
// the directory left behind. Written whole under another name; the directory may be one that
// is kept read-only.
bool PrivateDirectory::writeRecord()
{
    // The caller holds m_mutex, since m_users and m_path are read here.
    QByteArray text = "run " + ownIdentity() + '\n';
    for (const QByteArray& user : m_users)
        text += "program " + user + '\n';
    // The user's bits say what this user may do (root anything), not the mode; keep them out.
    const QFile::Permissions mode =
        QFile::permissions(m_path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    QFile::setPermissions(m_path, mode | QFile::WriteOwner | QFile::ReadOwner | QFile::ExeOwner);
    const QString target = m_path + u'/' + kRecord;
    const QString part = target + QStringLiteral(".part");
    QFile f(part);
    bool ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
    f.close();
    // Buffered bytes may reach the disk only in close(), so its error counts too.
    ok = ok && f.error() == QFileDevice::NoError;
#ifdef Q_OS_UNIX
    // rename() replaces the old record in one step; a reader sees either the old or the new one.
    ok = ok && std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) == 0;
#else
    // QFile::rename() does not overwrite, so the old record goes first; the comma passes on the
    // result of the rename.
    ok = ok && (QFile::remove(target), QFile::rename(part, target));
#endif
    if (!ok)
        QFile::remove(part);
    QFile::setPermissions(m_path, mode);
    return ok;
}

bool PrivateDirectory::tidy()
{
    // Held to the end, so no program can be noted between the checks and the removal.
    const std::lock_guard lock(m_mutex);
    if (m_path.isEmpty())
        return true;
    for (const QByteArray& user : m_users)
        if (stillRuns(user))
            return false;
    if (usedByProcesses({m_path}).front())
        return false;
    if (!removeTree(m_path))
        return false;
    // Forgotten only after a full removal: a failed one can be tried again, and a later path()
    // makes a new directory.
    m_path.clear();
    m_users.clear();
    return true;
}

void notePrivateUser(const HostPath& handed, qint64 pid)
{
    Registry& r = registry();
    // Held throughout so that no directory is destroyed while the loop uses its pointer.
    const std::lock_guard lock(r.mutex);
    for (PrivateDirectory* dir : r.dirs)
        if (dir->holds(handed.path()))
            dir->noteUser(pid);
}

int removeLeftPrivateDirectories()
{
    const QString temp = QDir::tempPath();
    QStringList candidates;
    const QDateTime minuteAgo = QDateTime::currentDateTime().addSecs(-60);
    for (const QFileInfo& info : QDir(temp).entryInfoList(
             kPatterns, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot)) {
        const QString dir = info.absoluteFilePath();
#ifdef Q_OS_UNIX
        struct stat st {};
        // Others can create matching names in a shared temporary directory, so only real
        // directories owned by this user count.
        if (::lstat(QFile::encodeName(dir).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::getuid())
            continue;
#endif
        const Record record = readRecord(dir);
        // A run creates the directory before its record, so one changed within the last minute may
        // still be getting it.
        if (!record.found) {
            if (info.lastModified() > minuteAgo)
                continue;
        } else if (record.run == ownIdentity() || stillRuns(record.run)) {
            continue;
        }
        bool running = false;
        for (const QByteArray& user : record.users)
            running = running || stillRuns(user);
        if (!running)
            candidates << dir;
    }
    if (candidates.isEmpty())
        return 0;
    // One pass over the processes serves all candidates.
    const std::vector<bool> used = usedByProcesses(candidates);
    int removed = 0;
    for (qsizetype i = 0; i < candidates.size(); ++i)
        if (!used[size_t(i)] && removeTree(candidates[i]))
            ++removed;
    return removed;
}

bool freeSpace(const QString& dir, qint64* available, qint64* block)
{
#ifdef Q_OS_UNIX
    // statvfs alone: QStorageInfo would read the whole mount table for every copy.
    struct statvfs fs {};
    // On failure the outputs are left untouched. On success, 1000 free blocks of 4096 bytes give
    // 4096000 available.
    if (::statvfs(QFile::encodeName(dir).constData(), &fs) != 0)
        return false;
    *available = qint64(fs.f_bavail) * qint64(fs.f_frsize);
    *block = qint64(fs.f_frsize);
    return true;
#else
    const QStorageInfo storage(dir);
    if (!storage.isValid())
        return false;
    *available = storage.bytesAvailable();
    *block = storage.blockSize();
    return true;
#endif
}

void makeTreeWritable(const QString& dir)
{
    const QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    if (!QFileInfo(dir).isDir() || QFileInfo(dir).isSymLink())
        return;
    // The top directory comes first, as the iterator could not list it otherwise. Files keep their
    // modes: on Unix, deleting them depends on the directory's rights.
    QFile::setPermissions(dir, QFile::permissions(dir) | own);
    QDirIterator it(dir, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString sub = it.next();
        QFile::setPermissions(sub, QFile::permissions(sub) | own);
    }
}

} // namespace files
