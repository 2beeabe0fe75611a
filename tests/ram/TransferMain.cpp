/*
 * Runs the RAM transfer tests inside a Qt core application.
 */
#include "TestMain.h"
#include "TransferTests.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return runTestClasses<TestRamTransfer>(argc, argv);
}
