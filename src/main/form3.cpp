/*
 * Positions the splash window once, during construction.
 */
#include "main/form3.h"

#include "platform/screen.h"

Form3::Form3(QWidget* parent) : Form3Window(parent)
{
    // Runs after the base constructor, so any size set there counts.
    move(platform::centredOnScreen(frameGeometry().size()));
}
