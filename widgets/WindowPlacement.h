// Centring a window by its outer frame, title bar and borders included, as a desktop does.
#pragma once

#include <QPoint>
#include <QSize>
#include <functional>

class QWidget;

// Where a window's frame goes so that its centre is on centre: the position a window's move()
// takes, which is that of its frame.
QPoint CentredFramePosition(QPoint centre, QSize frame);

// The centre of a window's frame, halves rounded down as a desktop does.
QPoint FrameCentre(const QWidget *window);

// Centres window's frame on centre(). The window system frames a window only once it is shown,
// so it is placed now by what is known, and placed once more when its frame appears.
void CentreFrameOn(QWidget *window, const std::function<QPoint()> &centre);
// Cancels a centring still to come: the window goes where it is put instead.
void CancelCentring(QWidget *window);
