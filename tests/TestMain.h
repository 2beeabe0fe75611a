// Runs several Qt Test classes in one executable under one application object.
#pragma once

#include <QApplication>
#include <QTest>

template <typename Test>
int runTestClass(int argc, char **argv)
{
    Test test;
    return QTest::qExec(&test, argc, argv);
}

template <typename... Tests>
int runTestClasses(int argc, char **argv)
{
    int status = 0;
    ((status |= runTestClass<Tests>(argc, argv)), ...);
    return status;
}
