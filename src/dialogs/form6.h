#pragma once
#include "ui/form6_window.h"

#include "common/destination.h"

#include <QString>
#include <vector>

// The utility file copier. The main window prepares it (destination text, file list) and
// shows it modally.
class Form6 : public Form6Window {
    Q_OBJECT

public:
    // How it ended: through its own buttons, after which the main window hides its "Copy
    // files" button, or through the window frame, after which it does not.
    enum Outcome { ClosedThroughFrame = QDialog::Rejected, Copied = 2, Cancelled = 3 };

    explicit Form6(QWidget* parent = nullptr);

    // File1's directory (a DOS or host path) and pattern; the list follows both.
    void setFileListPath(const QString& path);
    void setFileListPattern(const QString& pattern);
    QString fileListPath() const { return m_path; }
    QString fileListPattern() const { return m_pattern; }

    // Upper-case InstallDir + UtilityDir, from the values as they are now.
    static QString defaultDestination();

    // The message for a utility directory that cannot be listed.
    static QString unreadableMessage(const QString& path);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void refreshFileList();
    void Copyfiles_Click();
    // File1 from its last entry to its first, the selection climbing one entry per file taken.
    common::NextFile takeFiles();

    QString m_path;
    QString m_pattern = QStringLiteral("*.*");
    bool m_listed = false; // the directory could be listed: File1 shows what it holds
    bool m_told = false; // the user has been told that it could not
};
