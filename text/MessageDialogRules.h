// What the message dialog shows, independent of any window: its kinds with their captions,
// its twelve buttons with names, captions and results, which button answers Enter and which
// Escape, and the plain text that Ctrl+C copies.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

enum class MessageKind { Warning, Error, Information, Confirmation, Custom };

// In layout order, left to right.
enum class MessageButton { Yes, No, OK, Cancel, Abort, Retry, Ignore, All, NoToAll, YesToAll, Continue, Help };
inline constexpr int MessageButtonCount = 12;

// A set of buttons: bit n stands for the button of order n (4 is OK alone).
using MessageButtons = uint16_t;

constexpr MessageButtons ButtonSet(std::initializer_list<MessageButton> buttons)
{
    MessageButtons set = 0;
    for (MessageButton b : buttons)
        set |= MessageButtons(1u << int(b));
    return set;
}

inline constexpr int MessageResultClosed = 2; // the window's close command

// The window caption of a kind; Custom takes the application's title.
QString MessageKindCaption(MessageKind kind, const QString &applicationTitle);
bool MessageKindHasIcon(MessageKind kind);

QString MessageButtonName(MessageButton button);
QString MessageButtonCaption(MessageButton button);
int MessageButtonResult(MessageButton button); // 0 for Help, which does not close the dialog

// The selected buttons in layout order.
QList<MessageButton> SelectedButtons(MessageButtons buttons);

// The button that answers Enter: OK, else Yes, else Retry, when selected.
std::optional<MessageButton> DefaultButton(MessageButtons buttons);
// The button that answers Escape: Cancel, else No, else OK, when selected.
std::optional<MessageButton> CancelButton(MessageButtons buttons);

// Seven CR LF ended lines: divider, caption, divider, text, divider, button captions, divider.
QString DialogText(const QString &caption, const QString &text, MessageButtons buttons);

// The text as the dialog measures and draws it: CR LF, a lone CR and LF each break the line.
QString MessageLines(const QString &text);
