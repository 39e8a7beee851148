#include "form6.h"

#include "platform/file_access.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>

Form6::Form6(QWidget* parent) : Form6Window(parent)
{
    connect(ui.Command1, &QPushButton::clicked, this, &QDialog::reject);
}

void Form6::setFileListPath(const QString& path)
{
    m_path = path;
    refreshFileList();
}

void Form6::setFileListPattern(const QString& pattern)
{
    m_pattern = pattern;
    refreshFileList();
}

void Form6::refreshFileList()
{
    ui.File1->clear();
    // The CD may be a directory tree or an image file; the platform lists either.
    const auto entries = platform::fs::listDirectory(m_path);
    if (!entries)
        return;
    // DOS "*.*" names every file, with or without an extension.
    const QString pattern = m_pattern == QLatin1String("*.*") ? QStringLiteral("*") : m_pattern;
    // Plain files only, as the desktop's file list shows them: no hidden files, and none of what
    // Linux calls system entries (pipes, sockets, devices), which a copy would wait on forever.
    QStringList names;
    for (const platform::fs::DirEntry& e : *entries) {
        if (!e.isDir && QDir::match(pattern, e.name))
            names.append(e.name);
    }
    ui.File1->addItems(names);
}
