#pragma once
#include <QStringList>

// What every run of the program's windows needs before the first window is made, the tests'
// included: the faces the declarations name, and the accessible interfaces of the custom
// controls.
void setUpApplication();

// The free faces that stand in for a declared face missing on this desktop, closest in width
// first.
QStringList faceSubstitutes(const QString& declaredFace);
