// TODLedLittle: the small round indicator the status displays light in one of the
// TLedLittleColor colours. It shows ClicLedColor while the mouse button is held on it.
#pragma once

#include "text/LedColor.h"

#include <QColor>
#include <QWidget>

// The colour an LED is painted in; a value outside the enumeration paints black.
QColor LedRgb(TLedLittleColor color);

class TODLedLittle : public QWidget {
    Q_OBJECT
public:
    explicit TODLedLittle(QWidget *parent = nullptr);

    TLedLittleColor LedColor() const { return m_ledColor; }
    void setLedColor(TLedLittleColor color);
    TLedLittleColor ClicLedColor() const { return m_clicLedColor; }
    void setClicLedColor(TLedLittleColor color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TLedLittleColor m_ledColor = lcBlack;
    TLedLittleColor m_clicLedColor = lcDarkGray;
    bool m_held = false;
};
