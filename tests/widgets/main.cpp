#include "TestMain.h"
#include "Tests.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return runTestClasses<TestEval836Utils, TestMessageBox, TestErrorReport, TestControls, TestCheckComboBin, TestRememberedSettings>(
        argc, argv);
}
