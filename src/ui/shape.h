/*
 * Keeps the width and colour of an outline, which the setters store before asking for a repaint
 * and paintEvent reads to draw it.
 */
#pragma once
#include <QColor>
#include <QWidget>

// A drawn rectangle outline, its border lying wholly inside the widget's bounds.
class Shape : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int borderWidth READ borderWidth WRITE setBorderWidth)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)

public:
    explicit Shape(QWidget* parent = nullptr);

    int borderWidth() const { return m_borderWidth; }
    // A negative width is stored as 0, which draws nothing.
    void setBorderWidth(int width);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int m_borderWidth = 1;
    QColor m_borderColor = Qt::black;
};
