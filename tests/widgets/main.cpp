/*
 * Creates the QApplication the widget tests need, then passes the four test classes to
 * runTestClasses.
 */
#include "TestMain.h"
#include "Tests.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return runTestClasses<TestMessageBox, TestErrorReport, TestControls, TestCheckComboBin>(argc, argv);
}
