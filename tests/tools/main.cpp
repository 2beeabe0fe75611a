/*
 * Runs the link-log, scope and main-window tool test classes inside one QApplication, which their
 * widgets need.
 */
#include "LinkLogTests.h"
#include "MainWindowToolsTests.h"
#include "ScopeTests.h"
#include "TestMain.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return runTestClasses<TestLinkLog, TestLinkLogRecording, TestScope, TestMainWindowTools>(argc, argv);
}
