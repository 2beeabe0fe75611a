// The two kinds of board the link's fault tests run against: one that fills reply checksum,
// address byte and RAM entry index, and one that fills none of them. A test's _data() adds the
// column; the test reads it with QFETCH(bool, unfilled).
#pragma once

#include <QTest>

inline void AddBoardKinds()
{
    QTest::addColumn<bool>("unfilled");
    QTest::newRow("board that fills its replies") << false;
    QTest::newRow("board that fills nothing") << true;
}
