#pragma once
#include <QColor>
#include <QWidget>

// A horizontal bar in a sunken frame, filled from the left in proportion to its value (0..100).
class Gauge : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE setValue)
    Q_PROPERTY(QColor foreColor READ foreColor WRITE setForeColor)

public:
    explicit Gauge(QWidget* parent = nullptr);

    int value() const { return m_value; }
    // Values outside 0..100 are clamped.
    void setValue(int value);
    QColor foreColor() const { return m_foreColor; }
    void setForeColor(const QColor& color);

    QSize sizeHint() const override { return {150, 24}; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int m_value = 0;
    QColor m_foreColor{0, 0, 255};
};
