#include "ui/form1_window.h"

#include "catalogue/data_control.h"
#include "ui/art_picture.h"
#include "ui/window_setup.h"

#include <QIcon>
#include <QTextDocument>
#include <QTextOption>

Form1Window::Form1Window(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::FramelessWindowHint), Data1(new catalogue::DataControl(this))
{
    ui.setupUi(this);
    // Borderless: the declared size is the whole window, menu bar included.
    setFixedSize(625, 469);

    ui.centralwidget->setArt("background");
    const QPixmap icon = artPicture("icon");
    if (!icon.isNull())
        setWindowIcon(QIcon(icon));

    // Designer cannot name separators, so the declared ones are plain actions made separators.
    // Their "-" caption only says what they are; a style would draw it beside the line.
    for (QAction* separator : {ui.hyph, ui.hyphen3, ui.hyphe, ui.hyphen, ui.hypen4}) {
        separator->setSeparator(true);
        separator->setText(QString());
    }

    window_setup::setPointSize(
        9.75, {ui.Text6, ui.Text2, ui.Command3D1, ui.Command3D2, ui.Command3D3, ui.Label4, ui.FXLabel3});
    window_setup::setArrowPointer({ui.Text6, ui.Text2, ui.Text1});
    // Centred through the document's default option so that any text set later stays centred.
    QTextOption centred = ui.Text2->document()->defaultTextOption();
    centred.setAlignment(Qt::AlignHCenter);
    ui.Text2->document()->setDefaultTextOption(centred);

    Data1->setObjectName(QStringLiteral("Data1"));
    Data1->setProperty("caption", QStringLiteral("Data1"));
    Data1->setDatabaseName(QStringLiteral("D:\\VEL_MA\\TARVOLIN.MDB"));
    Data1->setRecordSource(QStringLiteral("tarvolin"));
    Data1->setProperty("connect", QString());
    Data1->setProperty("exclusive", false);
    // Bound labels carry their column in the form.
    for (QLabel* label : ui.centralwidget->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label->property("dataSource").toString() == Data1->objectName())
            m_bound.push_back({label, label->property("dataField").toString()});
    }
    connect(Data1, &catalogue::DataControl::currentChanged, this, &Form1Window::showCurrentRow);
}

Form1Window::~Form1Window() = default;

void Form1Window::showCurrentRow()
{
    // A null, or no current row at all, shows as "".
    for (Binding& b : m_bound) {
        b.value = Data1->field(b.column).value_or(QString());
        b.label->setText(shownPart(b.value));
    }
}

QString Form1Window::shownPart(const QString& value)
{
    if (value.size() <= kShownChars)
        return value;
    // Never half a surrogate pair.
    const qsizetype n = value.at(kShownChars - 1).isHighSurrogate() ? kShownChars - 1 : kShownChars;
    return value.left(n);
}

QString Form1Window::value(const QLabel* bound) const
{
    for (const Binding& b : m_bound)
        if (b.label == bound)
            return b.value;
    return bound->text();
}
