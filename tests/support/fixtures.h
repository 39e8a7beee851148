#pragma once
// Small on-disk worlds for the main-window tests: a catalogue, a CD tree, an installation
// directory with its velmaro.ini, and the drive map that joins them.
#include "files/dos_path.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <optional>
#include <vector>

namespace testing_support {

using Cell = std::optional<QString>;

// One catalogue row in file order: Title, Category, Winordos, Released, Overview, Walkthru,
// Cheats, Utilities, Rating, Publisher.
struct Game {
    Cell title;
    Cell category = QStringLiteral("Action");
    Cell winordos = QStringLiteral("DOS");
    Cell overview;
    Cell walkthru;
    Cell cheats;
    Cell utilities;
    Cell publisher = QStringLiteral("Quillon Soft");
};

// Writes a SQLite catalogue with table "tarvolin" in the column order above.
bool writeCatalogue(const QString& path, const std::vector<Game>& games);

// Runs SQL on a SQLite file, for catalogues writeCatalogue cannot shape.
bool execSql(const QString& path, const char* sql);

// Writes bytes to a file, making its directories.
bool writeFile(const QString& path, const QByteArray& bytes);
// A file's bytes as a test reads them back; "<missing>" when it cannot be read.
QByteArray readBack(const QString& path);

// Whether a process has its working directory at or below `dir`: a stand-in program that has
// written what it found may still be running.
bool aProcessWorksIn(const QString& dir);

// C: is the hard disk (holding VELMARO\ with the catalogue and velmaro.ini), D: the CD. The
// process's current directory is the installation directory while this lives.
class Installation {
public:
    Installation();
    ~Installation();
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    QString cd(const QString& relative = QString()) const; // host path below the CD root
    QString install(const QString& relative = QString()) const; // host path below C:\VELMARO
    void writeConfig(const QByteArray& content = "D:\\\r\nC:\\VELMARO\\\r\n");
    void writeCatalogue(const std::vector<Game>& games);
    void writeCdFile(const QString& relative, const QByteArray& bytes);

private:
    QTemporaryDir m_dir;
    QString m_previousDir;
    files::DriveMap m_previousMap;
};

} // namespace testing_support
