#pragma once
#include "form6_window.h"

#include <QString>

// The utility file copier. The main window prepares it (destination text, file list) and
// shows it modally.
class Form6 : public Form6Window {
    Q_OBJECT

public:
    explicit Form6(QWidget* parent = nullptr);

    // File1's directory (a DOS or host path) and pattern; the list follows both.
    void setFileListPath(const QString& path);
    void setFileListPattern(const QString& pattern);
    QString fileListPath() const { return m_path; }
    QString fileListPattern() const { return m_pattern; }

private:
    void refreshFileList();
    QString m_path;
    QString m_pattern = QStringLiteral("*.*");
};
