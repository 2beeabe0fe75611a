// Acting on a modal dialog from inside its own modal loop.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

// Calls action with the next modal widget that becomes active, once.
inline void onNextModal(std::function<void(QWidget *)> action)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}
