#pragma once
#include <QLabel>

// A label whose caption is embossed: a light copy lies one pixel below-right of the dark text.
class FXLabel : public QLabel {
    Q_OBJECT

public:
    explicit FXLabel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;
};
