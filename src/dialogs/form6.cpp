#include "form6.h"

#include "platform/dos_path.h"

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
    const QString host = platform::fs::hostPath(m_path);
    if (host.isEmpty())
        return;
    // DOS "*.*" names every file, with or without an extension.
    QString pattern = m_pattern == QLatin1String("*.*") ? QStringLiteral("*") : m_pattern;
    const QDir dir(host);
    // Plain files only, as the desktop's file list shows them: no hidden files, and none of what
    // Linux calls system entries (pipes, sockets, devices), which a copy would wait on forever.
    ui.File1->addItems(dir.entryList({pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase));
}
