/*
 * Runs the board tests under a QCoreApplication, with no widgets.
 */
#include "TestMain.h"
#include "Tests.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return runTestClasses<TestBoard>(argc, argv);
}
