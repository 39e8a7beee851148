#pragma once
#include <QPixmap>

// A picture of the program's art (":/art/<name>.art"): the pixels as the generator drew them,
// with a small header, so nothing is decoded and no image plugin is looked for at start-up.
// Null when the picture is missing or damaged.
QPixmap artPicture(const char* name);
