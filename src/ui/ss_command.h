#pragma once
#include <QAbstractButton>
#include <QColor>

// A command button with a raised 3-D bevel of its own. The caption's access key is drawn
// underlined and clicks the button; the caption can be drawn flat or inset (font3D 3).
class SSCommand : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QColor foreColor READ foreColor WRITE setForeColor)
    Q_PROPERTY(Font3D font3D READ font3D WRITE setFont3D)

public:
    // The caption's 3-D style by the values forms use: 0 flat, 3 inset.
    enum Font3D { Flat = 0, InsetLight = 3 };
    Q_ENUM(Font3D)

    explicit SSCommand(QWidget* parent = nullptr);

    QColor foreColor() const { return m_foreColor; }
    void setForeColor(const QColor& color);
    Font3D font3D() const { return m_font3D; }
    void setFont3D(Font3D style);

    QSize sizeHint() const override;

signals:
    void lostFocus();

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    QFont captionFont(int width) const;

    QColor m_foreColor = Qt::black;
    Font3D m_font3D = Flat;
};
