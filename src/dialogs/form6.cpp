#include "dialogs/form6.h"

#include "common/app_values.h"
#include "common/contracts.h"
#include "dialogs/copy_dialog.h"
#include "dialogs/escape_clicks.h"
#include "files/file_access.h"
#include "files/windows_1252.h"
#include "platform/message_box.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>

using namespace common;

Form6::Form6(QWidget* parent) : Form6Window(parent)
{
    setModal(true);
    new CentreOnActivation(this);
    // A screen reader names the list by the caption above it.
    ui.Label1->setBuddy(ui.File1);
    connect(ui.Copyfiles, &QPushButton::clicked, this, &Form6::Copyfiles_Click);
    connect(ui.Command1, &QPushButton::clicked, this, [this] { done(Cancelled); });
    escapeClicks(this, ui.Command1);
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
    // The CD may be a directory tree or an image file; the file layer lists either.
    const auto entries = files::listDirectory(files::DosPath(m_path));
    m_listed = entries.has_value();
    if (!entries)
        return;
    // DOS "*.*" names every file, with or without an extension.
    const QString pattern = m_pattern == QLatin1String("*.*") ? QStringLiteral("*") : m_pattern;
    // Plain files only, as the desktop's file list shows them: no hidden files, and none of what
    // Linux calls system entries (pipes, sockets, devices), which a copy would wait on forever.
    QStringList names;
    for (const files::DirEntry& e : *entries) {
        if (!e.isDir && QDir::match(pattern, e.name))
            names.append(e.name);
    }
    ui.File1->addItems(names);
}

QString Form6::defaultDestination() { return files::toUpperWindows1252(InstallDir + UtilityDir); }

QString Form6::unreadableMessage(const QString& path)
{
    return QStringLiteral("The utility directory ") + path +
           QStringLiteral(" cannot be read.\r\nCheck that the CD is in its drive.");
}

void Form6::showEvent(QShowEvent* e)
{
    Form6Window::showEvent(e);
    // Said once the dialog is up, over it, rather than an empty list without a word; a dialog
    // given no directory has nothing to tell.
    if (!m_listed && !m_told && !m_path.isEmpty()) {
        m_told = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_listed && isVisible())
                    platform::MsgBox(unreadableMessage(m_path));
            },
            Qt::QueuedConnection);
    }
}

NextFile Form6::takeFiles()
{
    const QString source = CdRoot + kUtilityDir + UtilityDir + u'\\';
    const int n = ui.File1->count();
    ui.File1->setCurrentRow(n - 1);
    return [this, source, left = n]() mutable -> std::optional<CopyFile> {
        if (left <= 0)
            return std::nullopt;
        --left;
        const QListWidgetItem* entry = ui.File1->currentItem();
        const QString name = trimBlanks(entry ? entry->text() : QString());
        // Above the first entry there is none: the walk ends with nothing selected.
        ui.File1->setCurrentRow(ui.File1->currentRow() - 1);
        return CopyFile{source + name, name};
    };
}

void Form6::Copyfiles_Click()
{
    // A CD put in since the dialog opened is listed now; without a listing nothing is copied,
    // and no directory is made for it.
    if (!m_listed)
        refreshFileList();
    if (!m_listed) {
        platform::MsgBox(unreadableMessage(m_path) + QStringLiteral("\r\nNothing was copied."));
        return;
    }
    CopyDialog dialog;
    dialog.pathBox = ui.Text1;
    dialog.defaultDestination = defaultDestination();
    dialog.files = [this] { return takeFiles(); };
    dialog.closeAfterCopy = [this] { done(Copied); };
    CopyToDestination(dialog);
}
