#pragma once
#include "ui/form5_window.h"

#include <QChar>
#include <QString>

class QListWidgetItem;
namespace files {
class Location;
}

// The hex-editor kit installer: the kit's nine files copied to a directory that is typed or
// picked with the drive and directory lists. Each construction is a fresh load.
class Form5 : public Form5Window {
    Q_OBJECT

public:
    explicit Form5(QWidget* parent = nullptr);

    // Drive1's drive (an upper-case letter; null when no drive is listed). Choosing another one
    // runs Drive1's change reaction.
    QChar drive() const;
    void setDrive(QChar letter);
    // Dir1's path as the list reports it: "C:\VELMARO", a drive root as "C:\". Setting it to a
    // directory that cannot be read changes nothing and returns false; "X:" stands for that
    // drive's current directory. A new path runs Dir1's change reaction.
    QString dirPath() const { return m_dirPath; }
    bool setDirPath(const QString& path);
    // Text2 as the load left it; put back after an invalid path.
    QString defaultDestination() const { return m_defaultDestination; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Form_Load();
    void Drive1_Change();
    void Dir1_Change();
    void Command2_Click();
    void fillDrives();
    void fillDirectories(const files::Location& directory);
    void openDirectoryEntry(const QListWidgetItem* item);

    QString m_dirPath;
    QString m_defaultDestination;
};
