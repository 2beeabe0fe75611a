/*
 * Holds the message dialog's fixed rules. A table gives each button its name, caption and result,
 * and it is indexed by the button's enum value, so its rows must follow MessageButton's order. A
 * button set is a bit mask tested one button at a time. The Enter and Escape buttons come from
 * fixed priority lists. DialogText joins the caption, the text and the stripped button captions
 * into the copy text.
 */
#include "text/MessageDialogRules.h"

#include <array>

namespace {

struct ButtonInfo {
    const char *name;
    const char *caption;
    int result;
};

// Row n belongs to MessageButton n, and captions keep '&' before the access key. Help's result is
// 0, meaning it does not close the dialog.
constexpr std::array<ButtonInfo, MessageButtonCount> kButtons{{
    {"Yes", "&Yes", 6},
    {"No", "&No", 7},
    {"OK", "&OK", 1},
    {"Cancel", "&Cancel", 2},
    {"Abort", "&Abort", 3},
    {"Retry", "&Retry", 4},
    {"Ignore", "&Ignore", 5},
    {"All", "A&ll", 8},
    {"NoToAll", "No to all", 9},
    {"YesToAll", "Yes to all", 10},
    {"Continue", "C&ontinue", 11},
    {"Help", "&Help", 0},
}};

bool has(MessageButtons buttons, MessageButton b)
{
    return buttons & (1u << int(b));
}

// Walks order and returns the first button whose bit is set, so the list order is the priority,
// and an empty selection gives nullopt. For example, {Yes, No, Cancel} is 0x0B: it gives Yes for
// Enter and Cancel for Escape.
std::optional<MessageButton> firstSelected(MessageButtons buttons, std::initializer_list<MessageButton> order)
{
    for (MessageButton b : order)
        if (has(buttons, b))
            return b;
    return std::nullopt;
}

} // namespace

QString MessageKindCaption(MessageKind kind, const QString &applicationTitle)
{
    switch (kind) {
    case MessageKind::Warning:
        return QStringLiteral("Warning");
    case MessageKind::Error:
        return QStringLiteral("Error");
    case MessageKind::Information:
        return QStringLiteral("Information");
    case MessageKind::Confirmation:
        return QStringLiteral("Confirmation");
    case MessageKind::Custom:
        break;
    }
    // Custom, and any value outside the listed cases, falls through to the application's title.
    return applicationTitle;
}

bool MessageKindHasIcon(MessageKind kind)
{
    return kind != MessageKind::Custom;
}

QString MessageButtonName(MessageButton button)
{
    return QString::fromLatin1(kButtons[int(button)].name);
}

QString MessageButtonCaption(MessageButton button)
{
    return QString::fromLatin1(kButtons[int(button)].caption);
}

int MessageButtonResult(MessageButton button)
{
    return kButtons[int(button)].result;
}

QList<MessageButton> SelectedButtons(MessageButtons buttons)
{
    QList<MessageButton> selected;
    // Only bits 0 to 11 are looked at, in enum order, which is also the layout order.
    for (int i = 0; i < MessageButtonCount; ++i)
        if (has(buttons, MessageButton(i)))
            selected.append(MessageButton(i));
    return selected;
}

std::optional<MessageButton> DefaultButton(MessageButtons buttons)
{
    return firstSelected(buttons, {MessageButton::OK, MessageButton::Yes, MessageButton::Retry});
}

std::optional<MessageButton> CancelButton(MessageButtons buttons)
{
    return firstSelected(buttons, {MessageButton::Cancel, MessageButton::No, MessageButton::OK});
}

QString DialogText(const QString &caption, const QString &text, MessageButtons buttons)
{
    const QString divider = QString(27, QLatin1Char('-'));
    const QString eol = QStringLiteral("\r\n");
    QString captions;
    for (MessageButton b : SelectedButtons(buttons))
        captions += MessageButtonCaption(b).remove(QLatin1Char('&')) + QStringLiteral("   ");
    return divider + eol + caption + eol + divider + eol + text + eol + divider + eol + captions + eol + divider
           + eol;
}

QString MessageLines(const QString &text)
{
    QString lines = text;
    // CR LF must become LF before lone CRs are replaced, or each CR LF would turn into two line
    // breaks.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines;
}
