#pragma once
// This run's private directories under the temporary directory, where what other programs
// must open (the editor, wine) is copied. A directory goes at the end of the run, unless a
// program started on its copies still runs or any process still uses it (its working
// directory, its program, an open or mapped file inside): removing it then would pull the
// files from under that program. What stays is removed by a later run once all of that has
// ended (removeLeftPrivateDirectories).
#include "files/paths.h"

#include <QByteArray>
#include <QString>

#include <mutex>
#include <vector>

namespace files {

class PrivateDirectory {
public:
    // `prefix` names the directory ("tarvolin-cd" makes /tmp/tarvolin-cd-XXXXXX).
    explicit PrivateDirectory(QString prefix);
    ~PrivateDirectory(); // tidy()
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;

    // The directory, made on first use, for this user alone; "" when it cannot be made.
    QString path();

    // A program was started (process `pid`) that uses the copies here: the directory stays
    // while it runs, in this run and after it.
    void noteUser(qint64 pid);

    // Whether the host path lies in the directory.
    bool holds(const QString& path);

    // Removes the directory unless a program noted here still runs or a process uses it.
    // True when nothing of it is left.
    bool tidy();

private:
    std::mutex m_mutex;
    QString m_prefix;
    QString m_path;
    std::vector<QByteArray> m_users; // "pid start" of each program noted
    bool writeRecord();
};

// A program was started (process `pid`) on a file or directory handed over: the private
// directory that holds it, if any, stays while the program runs.
void notePrivateUser(const HostPath& handed, qint64 pid);

// Removes the private directories that earlier runs left in the temporary directory: those
// whose run has ended, whose programs have all ended and that no process uses. A directory
// without a record is taken to be in the making for its first minute. Returns how many went.
int removeLeftPrivateDirectories();

// What may still be written in the file system that holds `dir`, in bytes, and its block size;
// false when the system cannot say.
bool freeSpace(const QString& dir, qint64* available, qint64* block);

// Every directory of a private tree writable by us again, so that it can be removed; links
// are never followed.
void makeTreeWritable(const QString& dir);

} // namespace files
