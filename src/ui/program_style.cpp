#include "ui/program_style.h"

#include <QApplication>
#include <QHash>
#include <QProxyStyle>

namespace {

// The icons of dialog buttons and message boxes, which look the same wherever they are asked
// for.
bool isDialogIcon(QStyle::StandardPixmap icon)
{
    switch (icon) {
    case QStyle::SP_DialogOkButton:
    case QStyle::SP_DialogCancelButton:
    case QStyle::SP_DialogHelpButton:
    case QStyle::SP_DialogOpenButton:
    case QStyle::SP_DialogSaveButton:
    case QStyle::SP_DialogCloseButton:
    case QStyle::SP_DialogApplyButton:
    case QStyle::SP_DialogResetButton:
    case QStyle::SP_DialogDiscardButton:
    case QStyle::SP_DialogYesButton:
    case QStyle::SP_DialogNoButton:
    case QStyle::SP_DialogYesToAllButton:
    case QStyle::SP_DialogNoToAllButton:
    case QStyle::SP_DialogSaveAllButton:
    case QStyle::SP_DialogAbortButton:
    case QStyle::SP_DialogRetryButton:
    case QStyle::SP_DialogIgnoreButton:
    case QStyle::SP_MessageBoxInformation:
    case QStyle::SP_MessageBoxWarning:
    case QStyle::SP_MessageBoxCritical:
    case QStyle::SP_MessageBoxQuestion: return true;
    default: return false;
    }
}

class ProgramStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        // A menu bar builds its overflow chevron when it is made, which costs an image decode
        // and a search of the image plugins at start-up; the main window is fixed in size and
        // its three menus always fit, so the chevron is never shown.
        if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton)
            return {};
        // Each one is looked up in the icon theme, and decoded from Qt's images where the
        // theme has none, every time a button box or message box is made: the print dialog
        // makes three, and where the theme's cache is missing or out of date a lookup is
        // hundreds of file checks on the window's thread. Once is enough; an icon from the
        // theme follows a change of theme by itself.
        if (!isDialogIcon(icon))
            return QProxyStyle::standardIcon(icon, option, widget);
        auto known = m_dialogIcons.constFind(icon);
        if (known == m_dialogIcons.cend())
            known = m_dialogIcons.insert(icon, QProxyStyle::standardIcon(icon, option, widget));
        return *known;
    }

private:
    mutable QHash<int, QIcon> m_dialogIcons;
};

} // namespace

void installProgramStyle() { QApplication::setStyle(new ProgramStyle); }
