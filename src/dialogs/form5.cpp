#include "dialogs/form5.h"

#include "common/app_values.h"
#include "common/contracts.h"
#include "dialogs/copy_dialog.h"
#include "dialogs/escape_clicks.h"
#include "files/dos_path.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>

using namespace common;

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kLevelRole = Qt::UserRole + 1;
constexpr int kIndentPixels = 10;

// The directory list indents each entry by its depth, as the desktop's list does: the drive
// root, the path's directories below it, then the subdirectories of the path.
class IndentedEntries : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem indented(option);
        indented.rect.adjust(indent(index), 0, 0, 0);
        QStyledItemDelegate::paint(painter, indented, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += indent(index);
        return size;
    }

private:
    static int indent(const QModelIndex& index) { return index.data(kLevelRole).toInt() * kIndentPixels; }
};

QString driveRoot(QChar letter) { return QString(letter.toUpper()) + QStringLiteral(":\\"); }

// DOS keeps a current directory per drive; ours is the process's own on its drive and the
// root on every other.
QString currentDirectoryOf(QChar letter)
{
    QString here = files::currentDirectory().text();
    if (here.size() >= 3 && here[0].toUpper() == letter.toUpper() && here[1] == u':' && here[2] == u'\\')
        return here;
    return driveRoot(letter);
}

bool readableDirectory(const std::optional<files::HostPath>& host)
{
    if (!host || host->isEmpty())
        return false;
    const QFileInfo info(host->path());
    return info.isDir() && info.isReadable() && info.isExecutable();
}

} // namespace

Form5::Form5(QWidget* parent) : Form5Window(parent)
{
    setModal(true);
    new CentreOnActivation(this);
    ui.Dir1->setItemDelegate(new IndentedEntries(ui.Dir1));
    ui.Dir1->installEventFilter(this);
    // A screen reader names the box by the caption above it.
    ui.Label2->setBuddy(ui.Text2);
    connect(ui.Drive1, &QComboBox::currentIndexChanged, this, &Form5::Drive1_Change);
    connect(ui.Dir1, &QListWidget::itemDoubleClicked, this, &Form5::openDirectoryEntry);
    connect(ui.Command2, &QPushButton::clicked, this, &Form5::Command2_Click);
    connect(ui.Command4, &QPushButton::clicked, this, &QDialog::reject);
    escapeClicks(this, ui.Command4);
    Form_Load();
}

void Form5::Form_Load()
{
    // The lists start where the desktop's lists start: the current drive and its directory.
    fillDrives();
    {
        const QSignalBlocker quiet(ui.Drive1);
        setDrive(files::currentDrive());
    }
    if (drive().isNull() && ui.Drive1->count() > 0) {
        const QSignalBlocker quiet(ui.Drive1);
        ui.Drive1->setCurrentIndex(0);
    }
    if (!drive().isNull() && !setDirPath(QString(drive()) + u':'))
        setDirPath(driveRoot(drive()));

    // An InstallDir whose drive or directory cannot be selected leaves the lists where they
    // are; the default destination then lies there.
    if (InstallDir.size() >= 2 && InstallDir[1] == u':')
        setDrive(InstallDir[0]);
    setDirPath(InstallDir);
    m_defaultDestination = m_dirPath + QStringLiteral("\\hexedit");
    ui.Text2->setText(m_defaultDestination);
}

void Form5::fillDrives()
{
    const QSignalBlocker quiet(ui.Drive1);
    ui.Drive1->clear();
    for (const auto& [letter, root] : files::driveMap().entries())
        ui.Drive1->addItem(QString(letter.toLower()) + QStringLiteral(":  [") + root.path() + u']',
                           QVariant(letter));
}

QChar Form5::drive() const
{
    const QVariant letter = ui.Drive1->currentData();
    return letter.isValid() ? letter.toChar() : QChar();
}

void Form5::setDrive(QChar letter)
{
    const int index = ui.Drive1->findData(QVariant(letter.toUpper()));
    if (index >= 0)
        ui.Drive1->setCurrentIndex(index);
}

bool Form5::setDirPath(const QString& path)
{
    QString wanted = path;
    if (wanted.size() == 2 && wanted[1] == u':')
        wanted = currentDirectoryOf(wanted[0]);
    std::optional<files::Location> at = files::locate(files::DosPath(wanted));
    const std::optional<files::HostPath> host = at ? at->hostPath() : std::nullopt;
    if (!readableDirectory(host))
        return false;
    // A host path is shown in the DOS form of the drive that holds it.
    if (at->drive().isNull())
        at = files::locate(files::dosPath(*host));
    if (!at || at->drive().isNull())
        return false;
    QString listed = at->dosPath().text();
    if (listed.endsWith(u'\\') && listed.size() > 3)
        listed.chop(1);

    const bool changed = listed != m_dirPath;
    m_dirPath = listed;
    fillDirectories(*at);
    if (drive() != m_dirPath[0]) {
        const QSignalBlocker quiet(ui.Drive1);
        setDrive(m_dirPath[0]);
    }
    if (changed)
        Dir1_Change();
    return true;
}

void Form5::fillDirectories(const files::Location& directory)
{
    ui.Dir1->clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    auto add = [this](const QIcon& icon, const QString& text, const QString& path, int level) {
        auto* item = new QListWidgetItem(icon, text, ui.Dir1);
        item->setData(kPathRole, path);
        item->setData(kLevelRole, level);
        item->setData(Qt::AccessibleDescriptionRole, path);
        return item;
    };
    const QString root = m_dirPath.left(3);
    QListWidgetItem* current = add(open, root, root, 0);
    const QStringList names = m_dirPath.mid(3).split(u'\\', Qt::SkipEmptyParts);
    QString path = root;
    for (qsizetype i = 0; i < names.size(); ++i) {
        path = i == 0 ? root + names[i] : path + u'\\' + names[i];
        current = add(open, names[i], path, int(i + 1));
    }
    const QString prefix = names.isEmpty() ? root : m_dirPath + u'\\';
    if (const auto entries = directory.list()) {
        for (const files::DirEntry& sub : *entries)
            if (sub.isDir)
                add(closed, sub.name, prefix + sub.name, int(names.size() + 1));
    }
    ui.Dir1->setCurrentItem(current);
}

void Form5::openDirectoryEntry(const QListWidgetItem* item)
{
    if (!item)
        return;
    // A directory that has gone away since it was listed: show the list as it now is.
    if (!setDirPath(item->data(kPathRole).toString()))
        setDirPath(m_dirPath);
}

bool Form5::eventFilter(QObject* watched, QEvent* e)
{
    // Enter opens the chosen directory, as a double click does, rather than pressing OK with
    // the directory still unopened.
    if (watched == ui.Dir1 && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            openDirectoryEntry(ui.Dir1->currentItem());
            return true;
        }
    }
    return Form5Window::eventFilter(watched, e);
}

void Form5::Drive1_Change()
{
    const QChar letter = drive();
    if (letter.isNull() || setDirPath(QString(letter) + u':') || setDirPath(driveRoot(letter)))
        return;
    // Back to the drive the directory list still shows; that runs this reaction once more.
    if (!m_dirPath.isEmpty())
        setDrive(m_dirPath[0]);
}

void Form5::Dir1_Change() { ui.Text2->setText(m_dirPath); }

void Form5::Command2_Click()
{
    CopyDialog dialog;
    dialog.pathBox = ui.Text2;
    dialog.defaultDestination = m_defaultDestination;
    dialog.files = [] {
        std::vector<CopyFile> kit;
        for (const QString& name : kHexeditFiles)
            kit.push_back({CdRoot + kHexeditDir + name, name});
        return eachOf(std::move(kit));
    };
    dialog.closeAfterCopy = [this] { accept(); };
    CopyToDestination(dialog);
}
