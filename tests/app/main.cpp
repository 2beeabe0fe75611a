/*
 * Runs every application test class inside one QApplication, which their widgets need, and passes
 * the command line on to runTestClasses.
 */
#include "TestMain.h"
#include "Tests.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return runTestClasses<TestEval836Main, TestMainWindowLink, TestBoardIntegration,
                          TestRamPage, TestCalculatorWindow, TestPollDisplays, TestSerialSettings,
                          TestDesktopBehaviour, TestProfileWindow>(argc, argv);
}
