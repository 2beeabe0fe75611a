#include "LinkLogTests.h"
#include "ScopeTests.h"
#include "TestMain.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return runTestClasses<TestLinkLog, TestScope>(argc, argv);
}
