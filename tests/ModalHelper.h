// Acting on a modal dialog from inside its own modal loop.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// Calls action with the next modal widget that becomes active, once, for as long as the
// returned watch is kept.
[[nodiscard]] inline std::unique_ptr<QTimer> onNextModal(std::function<void(QWidget *)> action)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(5);
    QTimer *t = timer.get();
    QObject::connect(t, &QTimer::timeout, [t, action] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        t->stop();
        action(modal);
    });
    timer->start();
    return timer;
}
