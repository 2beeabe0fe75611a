// What the application object stands for in this program: its title (task bar, error reports,
// custom message dialogs), its main window (the owner that message dialogs centre over), and
// the default error report for errors that an event handler does not catch itself.
//
// Every handler runs through RunHandler (ConnectHandler does that for signal handlers), so an
// exception ends the handler, is shown with its own text, and never crosses Qt's event loop.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QFont;
class QWidget;

void SetApplicationTitle(const QString &title);
QString ApplicationTitle();

// The windows' font: Tahoma at 8 point (11 pixels at 96 dpi); where it is missing, a sans font of
// similar widths.
QFont ProgramFont();

void SetApplicationMainWindow(QWidget *window);
QWidget *ApplicationMainWindow();

// A standard error box titled with the application title, showing text.
void ShowErrorReport(const QString &text);

// Runs handler; an exception it throws is reported by ShowErrorReport and goes no further.
void RunHandler(const std::function<void()> &handler);

// Connects signal to a handler without arguments, run through RunHandler.
template <typename Sender, typename Signal, typename Receiver>
QMetaObject::Connection ConnectHandler(Sender *sender, Signal signal, Receiver *receiver,
                                       void (Receiver::*handler)())
{
    return QObject::connect(sender, signal, receiver,
                            [receiver, handler] { RunHandler([&] { (receiver->*handler)(); }); });
}
