/*
 * Keeps the program's title and main window in function-local statics and shows handler exceptions
 * in a critical message box. ShowErrorReport places the box over the active window, or else the
 * stored main window; RunHandler catches what a handler throws and passes its text to
 * ShowErrorReport.
 */
#include "widgets/Application.h"

#include <QApplication>
#include <QFont>
#include <QMessageBox>
#include <QPointer>
#include <exception>

namespace {

QString &titleStore()
{
    static QString title;
    return title;
}

// The QPointer turns null once the stored window is destroyed, so ApplicationMainWindow then
// returns null rather than a dangling pointer.
QPointer<QWidget> &mainWindowStore()
{
    static QPointer<QWidget> window;
    return window;
}

} // namespace

void SetApplicationTitle(const QString &title)
{
    titleStore() = title;
}

QString ApplicationTitle()
{
    // An empty title, including one never set, falls back to the application name.
    return titleStore().isEmpty() ? QCoreApplication::applicationName() : titleStore();
}

QFont ProgramFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

void SetApplicationMainWindow(QWidget *window)
{
    mainWindowStore() = window;
}

QWidget *ApplicationMainWindow()
{
    return mainWindowStore();
}

void ShowErrorReport(const QString &text)
{
    QWidget *parent = QApplication::activeWindow();
    if (!parent)
        parent = ApplicationMainWindow();
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ErrorReport"));
    box.exec();
}

void RunHandler(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const std::exception &e) {
        ShowErrorReport(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowErrorReport(QStringLiteral("Unknown error."));
    }
}
