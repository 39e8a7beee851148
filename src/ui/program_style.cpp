#include "ui/program_style.h"

#include <QApplication>
#include <QProxyStyle>

namespace {

// A menu bar builds its overflow chevron when it is made, which costs an image decode and a
// search of the image plugins at start-up; the main window is fixed in size and its three
// menus always fit, so the chevron is never shown.
class ProgramStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton)
            return {};
        return QProxyStyle::standardIcon(icon, option, widget);
    }
};

} // namespace

void installProgramStyle()
{
    QApplication::setStyle(new ProgramStyle);
}
