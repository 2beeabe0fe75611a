#include "widgets/LedLittle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

QColor LedRgb(TLedLittleColor color)
{
    // The dark variants are the full colours at half intensity, so "off" reads clearly as off.
    switch (color) {
    case lcBlack:
        return QColor(0, 0, 0);
    case lcDarkGray:
        return QColor(128, 128, 128);
    case lcRed:
        return QColor(255, 0, 0);
    case lcDarkRed:
        return QColor(128, 0, 0);
    case lcGreen:
        return QColor(0, 255, 0);
    case lcDarkGreen:
        return QColor(0, 128, 0);
    case lcYellow:
        return QColor(255, 255, 0);
    case lcDarkYellow:
        return QColor(128, 128, 0);
    case lcBlue:
        return QColor(0, 0, 255);
    case lcDarkBlue:
        return QColor(0, 0, 128);
    case lcPurple:
        return QColor(255, 0, 255);
    case lcDarkPurple:
        return QColor(128, 0, 128);
    case lcCyan:
        return QColor(0, 255, 255);
    case lcDarkCyan:
        return QColor(0, 128, 128);
    }
    // Decoders hand colours over as plain bytes; a stray value must not paint garbage.
    return QColor(0, 0, 0);
}

TODLedLittle::TODLedLittle(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TODLedLittle::setLedColor(TLedLittleColor color)
{
    if (color == m_ledColor)
        return;
    m_ledColor = color;
    update();
}

void TODLedLittle::setClicLedColor(TLedLittleColor color)
{
    if (color == m_clicLedColor)
        return;
    m_clicLedColor = color;
    if (m_held)
        update();
}

QSize TODLedLittle::sizeHint() const
{
    return QSize(13, 13);
}

QSize TODLedLittle::minimumSizeHint() const
{
    return QSize(7, 7);
}

void TODLedLittle::paintEvent(QPaintEvent *)
{
    const QColor base = LedRgb(m_held ? m_clicLedColor : m_ledColor);
    const qreal diameter = qMin(width(), height()) - 1.0;
    const QRectF disc(QPointF((width() - diameter) / 2, (height() - diameter) / 2),
                      QSizeF(diameter, diameter));
    // Light falls from the upper left.
    const QPointF lightSpot = disc.topLeft() + QPointF(diameter * 0.35, diameter * 0.3);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The body is brightest under the light and shades to a darker edge inside a dark rim.
    QRadialGradient body(disc.center(), diameter / 2, lightSpot);
    body.setColorAt(0.0, base.lighter(160));
    body.setColorAt(0.6, base);
    body.setColorAt(1.0, base.darker(140));
    painter.setBrush(body);
    painter.setPen(QPen(base.darker(250), 1.0));
    painter.drawEllipse(disc);

    // A small glint keeps even a black LED readable as a lamp.
    const qreal glint = diameter * 0.3;
    QRadialGradient shine(lightSpot, glint);
    shine.setColorAt(0.0, QColor(255, 255, 255, 200));
    shine.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shine);
    painter.drawEllipse(lightSpot, glint, glint);
}

void TODLedLittle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_held = true;
    update();
}

void TODLedLittle::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_held) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_held = false;
    update();
}
