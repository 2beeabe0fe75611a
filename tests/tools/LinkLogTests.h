#pragma once

#include <QObject>

class TestLinkLog : public QObject {
    Q_OBJECT
private slots:
};
