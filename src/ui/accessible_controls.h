#pragma once
// The accessible interfaces of the custom controls, for QAccessible::installFactory.
class QAccessibleInterface;
class QObject;
class QString;

QAccessibleInterface* ssCommandAccessibleFactory(const QString& className, QObject* object);
QAccessibleInterface* gaugeAccessibleFactory(const QString& className, QObject* object);
