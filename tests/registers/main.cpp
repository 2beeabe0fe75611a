/*
 * Creates a QApplication, then runs the five listed test classes through runTestClasses and
 * returns its result as the exit status.
 */
#include "TestMain.h"
#include "Tests.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return runTestClasses<TestRegisterMap, TestRegisterPages, TestStatusPoll, TestRegisterCatalogue, TestRegisterText>(argc, argv);
}
