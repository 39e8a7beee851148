// The Gauge as a screen reader sees it: a progress bar whose value runs from 0 to 100.
#include "ui/accessible_controls.h"
#include "ui/gauge.h"

#include <QAccessibleWidget>

namespace {

// Adds the value interface to the standard widget one, reading each answer from the live Gauge, so
// no copy of the value can fall out of step.
class GaugeAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit GaugeAccessible(Gauge* gauge) : QAccessibleWidget(gauge, QAccessible::ProgressBar) {}

    Gauge* gauge() const { return static_cast<Gauge*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The pointer leaves as void*, so it must first be cast to the exact base asked for; with
        // two bases their addresses differ.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        // Spoken with its unit, such as "40%", whereas currentValue() gives the bare number.
        if (t == QAccessible::Value)
            return QString::number(gauge()->value()) + u'%';
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }

    QVariant currentValue() const override { return gauge()->value(); }
    // Only the program moves the bar.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }
};

} // namespace

// Qt offers each class name to the installed factories in turn; null means this one does not
// handle the object, and the lookup goes on.
QAccessibleInterface* gaugeAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("Gauge") && object && object->isWidgetType())
        if (auto* g = qobject_cast<Gauge*>(object))
            return new GaugeAccessible(g);
    return nullptr;
}
