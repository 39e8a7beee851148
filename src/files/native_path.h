#pragma once
// Host paths as std::filesystem takes them, for this library's own use. std::filesystem rather
// than QFileInfo: no stat per entry while listing, and errors come back as codes, never as
// warnings or exceptions.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <filesystem>

namespace files::native {

inline std::filesystem::path path(const QString& p)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(p.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(p).toStdString());
#endif
}

inline QString fromPath(const std::filesystem::path& p)
{
#ifdef Q_OS_WIN
    return QString::fromStdWString(p.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(p.native()));
#endif
}

inline bool exists(const QString& p)
{
    std::error_code ec;
    return std::filesystem::exists(path(p), ec);
}

inline bool isDirectory(const QString& p)
{
    std::error_code ec;
    return std::filesystem::is_directory(path(p), ec);
}

} // namespace files::native
