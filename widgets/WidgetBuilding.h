// The small steps every window takes when it builds its controls: a control gets the name the
// kit's windows give it (tests and tools find it by that name), a place in pixels, and read-only
// values show in a sunken frame.
#pragma once

#include <QLabel>
#include <QString>

template <class W>
W *Named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

template <class W>
W *Placed(W *widget, const char *name, int left, int top, int width, int height)
{
    Named(widget, name)->setGeometry(left, top, width, height);
    return widget;
}

// A label framed like a read-only field.
inline QLabel *SunkenLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    label->setLineWidth(1);
    return label;
}
