// SSCommand as a screen reader sees it: a push button named by its caption, pressed by its
// action, reporting the focus and, while it holds it, that Enter presses it.
#include "ui/accessible_controls.h"
#include "ui/ss_command.h"

#include <QAccessibleWidget>
#include <QKeySequence>

namespace {

// The caption as read aloud: "&" marks the access key, "&&" is a plain "&".
QString withoutAccessKey(const QString& caption)
{
    QString out;
    out.reserve(caption.size());
    // A lone "&" is dropped, even at the end of the caption: "E&xit" reads "Exit".
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) != u'&') {
            out += caption.at(i);
        } else if (i + 1 < caption.size() && caption.at(i + 1) == u'&') {
            // Keeps one "&" of the pair and steps over the other, which would otherwise be taken
            // as a new marker: "Cut && &Paste" reads "Cut & Paste".
            out += u'&';
            ++i;
        }
    }
    return out.trimmed();
}

class SSCommandAccessible final : public QAccessibleWidget {
public:
    explicit SSCommandAccessible(SSCommand* button) : QAccessibleWidget(button, QAccessible::Button)
    {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    // The constructor accepts only an SSCommand, so the static cast matches the widget's type.
    SSCommand* button() const { return static_cast<SSCommand*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            // A name set on the widget wins over its caption.
            if (!widget()->accessibleName().isEmpty())
                return widget()->accessibleName();
            return withoutAccessKey(button()->text());
        case QAccessible::Accelerator: {
            // "E&xit" gives Alt+X; a caption without a marked letter gives an empty text.
            const QKeySequence key = QKeySequence::mnemonic(button()->text());
            return key.toString(QKeySequence::NativeText);
        }
        default: return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.pressed = button()->isDown();
        // A focused command button is the one Enter presses.
        s.defaultButton = button()->hasFocus();
        if (button()->isCheckable()) {
            s.checkable = true;
            s.checked = button()->isChecked();
        }
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        // A disabled button offers no press; doAction checks again, since the button can be
        // disabled after a client has read the names.
        if (widget()->isEnabled())
            names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override
    {
        if (!widget()->isEnabled())
            return;
        if (name == pressAction())
            button()->click();
        else
            QAccessibleWidget::doAction(name);
    }

    QStringList keyBindingsForAction(const QString& name) const override
    {
        if (name == pressAction()) {
            const QKeySequence key = QKeySequence::mnemonic(button()->text());
            // Without an access key the answer is the base class's.
            if (!key.isEmpty())
                return {key.toString(QKeySequence::NativeText)};
        }
        return QAccessibleWidget::keyBindingsForAction(name);
    }
};

} // namespace

// Qt asks with the class names up an object's inheritance chain, so a class derived from SSCommand
// is served too when that name's turn comes. The null result for other names leaves the object to
// other factories.
QAccessibleInterface* ssCommandAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("SSCommand") && object && object->isWidgetType())
        if (auto* b = qobject_cast<SSCommand*>(object))
            return new SSCommandAccessible(b);
    return nullptr;
}
