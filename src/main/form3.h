#pragma once
#include "ui/form3_window.h"

// The splash window: centres itself when it is loaded.
class Form3 : public Form3Window {
    Q_OBJECT
public:
    explicit Form3(QWidget* parent = nullptr);
};
