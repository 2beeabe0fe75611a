// The program's modal message dialog: a small window built at run time, sized to its text, with
// an icon for its kind and a centred row of buttons; Ctrl+C copies its content as plain text.
#pragma once

#include "text/MessageDialogRules.h"

#include <QDialog>
#include <QPoint>

class QFont;
class QLabel;

class TMessageForm : public QDialog {
    Q_OBJECT
public:
    explicit TMessageForm(QWidget *parent = nullptr);

    QLabel *Message = nullptr;
    int HelpContext = 0;
    QString HelpFile;

    // The message as the caller gave it; Message shows it with its line breaks.
    void setText(const QString &text) { m_text = text; }
    void setButtons(MessageButtons buttons) { m_buttons = buttons; }
    MessageButtons buttons() const { return m_buttons; }

    // The seven-line text that Ctrl+C puts on the clipboard.
    QString dialogText() const;

    void reject() override; // the window's close command

signals:
    // The Help button asks for the topic of the form's help context; it does not close the dialog.
    void helpRequested(int helpContext);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void copyToClipboard();

    MessageButtons m_buttons = 0;
    QString m_text;
};

// Average character width (over A..Z and a..z) and line height of a font, in pixels.
QPoint AverageCharSize(const QFont &font);

// The measured caption width + 8 of a button, 0 until a dialog has needed that button.
int ButtonCaptionWidth(MessageButton button);

// A new dialog, laid out and centred on the screen but not shown; the caller owns it.
TMessageForm *BuildMessageForm(const QString &Text, MessageKind Kind, MessageButtons Buttons);

// Shows the dialog modally and returns the result of the button that closed it, or 2 when the
// window's close command closed it. X and Y place it on the screen; with both negative it is
// centred over the application's main window.
int ShowMessageBoxAt(const QString &Text, MessageKind Kind, MessageButtons Buttons, int HelpContext, int X,
                     int Y, const QString &HelpFile);
int ShowMessageBox(const QString &Text, MessageKind Kind, MessageButtons Buttons, int HelpContext);

// A message with the one button OK, centred over the main window: how every window reports an
// error, a warning or a note.
void ShowOkMessage(const QString &Text, MessageKind Kind = MessageKind::Error);
