#pragma once
// The two kinds of path the program handles. They are distinct types so that neither is taken
// for the other: a DOS path is resolved through the drive map (dos_path.h) before anything
// opens it, and a host path is never read as DOS would read it.
#include <QString>

#include <ostream>
#include <utility>

namespace files {

// A path as the program writes it: "D:\overview\abc.txt" on a lettered drive, or without a
// drive letter a host path in which '\' reads as '/' ("/media/cdrom\overview\abc.txt",
// "velmaro.ini" in the current directory).
class DosPath {
public:
    DosPath() = default;
    explicit DosPath(QString text) : m_text(std::move(text)) {}
    const QString& text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }
    bool operator==(const DosPath&) const = default;

private:
    QString m_text;
};

// A path of the host's own file system, as its calls take it.
class HostPath {
public:
    HostPath() = default;
    explicit HostPath(QString path) : m_path(std::move(path)) {}
    const QString& path() const { return m_path; }
    bool isEmpty() const { return m_path.isEmpty(); }
    bool operator==(const HostPath&) const = default;

private:
    QString m_path;
};

// For test failures that name the path.
inline void PrintTo(const DosPath& p, std::ostream* os) { *os << "DOS \"" << p.text().toStdString() << '"'; }
inline void PrintTo(const HostPath& p, std::ostream* os)
{
    *os << "host \"" << p.path().toStdString() << '"';
}

} // namespace files
