/*
 * Runs the board model tests and then the pseudo-terminal server tests, returning nonzero if
 * either fails.
 */
#include "Tests.h"

#include <QCoreApplication>
#include <QTest>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestBoardModel model;
    TestPtyBoardServer server;
    int status = QTest::qExec(&model, argc, argv);
    status |= QTest::qExec(&server, argc, argv);
    return status;
}
