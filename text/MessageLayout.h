// The message dialog's layout arithmetic: dialog units and the measured text in, the client
// size and every child's place out. Dialog units are the average character width (x) and the
// line height (y) of the dialog's font.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

struct DialogUnits {
    int x = 0;
    int y = 0;
};

// n * unit / divisor with the product taken first and halves rounded away from zero.
int ScaleDialogUnit(int n, int unit, int divisor);

struct MessageSpacing {
    int horizontalMargin;
    int verticalMargin;
    int horizontalSpacing; // icon to text
    int verticalSpacing;   // text to buttons
    int minimumButtonWidth;
    int buttonHeight;
    int buttonSpacing;
};

MessageSpacing MessageSpacingFor(DialogUnits du);

inline constexpr int MessageIconSize = 32;

struct MessageLayoutInput {
    DialogUnits units;
    QSize text;               // widest wrapped line and total height of the message text
    bool hasIcon = false;
    int buttonCount = 0;
    int widestCaption = 0;    // widest measured caption (+ padding) of the selected buttons
    bool rightToLeft = false;
};

struct MessageLayout {
    QSize client;
    QSize iconText;           // the block of icon and text above the buttons
    QRect icon;               // empty when the kind has no icon
    QRect message;
    QSize button;
    QList<QPoint> buttons;    // top-left of each selected button, in layout order
};

MessageLayout LayoutMessage(const MessageLayoutInput &in);
