/*
 * Turns dialog units and the measured text into pixel sizes and places. Spacings are scaled from
 * dialog units; from them come the icon-and-text block, the button row and the client size, and
 * the children are then placed inside the client.
 */
#include "text/MessageLayout.h"

#include <algorithm>
#include <cstdlib>

int ScaleDialogUnit(int n, int unit, int divisor)
{
    const long long product = static_cast<long long>(n) * unit;
    const long long half = divisor / 2;
    // Rounds halves away from zero on both signs: 10 * 7 / 4 = 17.5 gives (70 + 2) / 4 = 18, and
    // -70 gives -18.
    const long long rounded = product >= 0 ? (product + half) / divisor : -((-product + half) / divisor);
    return static_cast<int>(rounded);
}

MessageSpacing MessageSpacingFor(DialogUnits du)
{
    // Positional, in MessageSpacing's field order. Horizontal values count quarters of x and
    // vertical ones eighths of y.
    return {
        ScaleDialogUnit(8, du.x, 4),  ScaleDialogUnit(8, du.y, 8),  ScaleDialogUnit(10, du.x, 4),
        ScaleDialogUnit(10, du.y, 8), ScaleDialogUnit(50, du.x, 4), ScaleDialogUnit(14, du.y, 8),
        ScaleDialogUnit(4, du.x, 4),
    };
}

MessageLayout LayoutMessage(const MessageLayoutInput &in)
{
    const MessageSpacing s = MessageSpacingFor(in.units);
    const int textWidth = in.text.width();
    const int textHeight = in.text.height();

    MessageLayout out;
    out.iconText = in.hasIcon ? QSize(textWidth + MessageIconSize + s.horizontalSpacing,
                                      std::max(textHeight, MessageIconSize))
                              : QSize(textWidth, textHeight);
    out.button = QSize(std::max(s.minimumButtonWidth, in.widestCaption), s.buttonHeight);

    const int n = in.buttonCount;
    const int rowWidth = n > 0 ? out.button.width() * n + s.buttonSpacing * (n - 1) : 0;
    out.client = QSize(std::max(out.iconText.width(), rowWidth) + 2 * s.horizontalMargin,
                       out.iconText.height() + out.button.height() + s.verticalSpacing + 2 * s.verticalMargin);

    if (in.hasIcon)
        out.icon = QRect(s.horizontalMargin, s.verticalMargin, MessageIconSize, MessageIconSize);

    // The text starts after the icon and its spacing, or at the margin when there is no icon.
    // Right-to-left mirrors that left edge across the client width.
    int messageLeft = out.iconText.width() - textWidth + s.horizontalMargin;
    if (in.rightToLeft)
        messageLeft = out.client.width() - messageLeft - textWidth;
    out.message = QRect(messageLeft, s.verticalMargin, textWidth, textHeight);

    // Centres the row; for example, two buttons 75 wide with spacing 8 make a rowWidth of 158.
    int x = (out.client.width() - rowWidth) / 2;
    const int y = out.iconText.height() + s.verticalMargin + s.verticalSpacing;
    for (int i = 0; i < n; ++i) {
        out.buttons.append(QPoint(x, y));
        x += out.button.width() + s.buttonSpacing;
    }
    return out;
}
