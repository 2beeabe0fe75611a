#pragma once

#include <QObject>

class TestScope : public QObject {
    Q_OBJECT
private slots:
};
