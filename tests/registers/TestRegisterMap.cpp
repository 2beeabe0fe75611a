/*
 * Checks the catalogue's free functions without any window. It covers the five-byte write and read
 * telegrams, decoding a reply's four data bytes, and packing and unpacking the registers built
 * from fields. It also checks the catalogue's consistency with the page tables. Telegrams are
 * compared as spaced hex text.
 */
#include "Tests.h"

#include "registers/RegisterMap.h"
#include "registers/RegisterPageTable.h"

#include <QSet>
#include <QTest>

namespace {

QString hex(const SpiTelegram &t)
{
    // Spaced two-digit hex for each byte, so a whole telegram compares as one string such as "89
    // FF FF FF 9C".
    QStringList bytes;
    for (uint8_t b : t)
        bytes << HexByte(b);
    return bytes.join(' ');
}

} // namespace

void TestRegisterMap::writeTelegrams_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("telegram");
    // The first byte is the address with bit 7 set, so 0x09 becomes 0x89. The value follows
    // big-endian in two's complement, so -100 is FF FF FF 9C.
    QTest::newRow("X_TARGET -100") << int(Reg::X_TARGET) << -100 << "89 FF FF FF 9C";
    QTest::newRow("VENC_US_CONST -2048") << int(Reg::VENC_US_CONST) << -2048 << "97 FF FF F8 00";
    QTest::newRow("VENC_US_CONST 2047") << int(Reg::VENC_US_CONST) << 2047 << "97 00 00 07 FF";
    // VELOCITY with "BIT 4: Shaft" and "BIT 8: PID on": flags bits 2 and 6 of the bit-2-based number.
    QTest::newRow("MODE") << int(Reg::MODE) << ModeValue(2, 0x44) << "80 00 00 01 12";
    // Operation 10 with its MD flag at bit 7 gives 0x8A, and standby 3 lands from bit 8 as 0x300.
    // The clear standby MD leaves bit 15 off, for 0x38A in all.
    QTest::newRow("CURRENT_CTRL") << int(Reg::CURRENT_CTRL) << CurrentCtrlValue(10, true, 3, false)
                                  << "D5 00 00 03 8A";
    QTest::newRow("SEQ_MODE") << int(Reg::SEQ_MODE) << SeqModeValue(5, true) << "D4 00 00 00 85";
    QTest::newRow("VENC_US_SEL") << int(Reg::VENC_US_SEL) << VencUsSelValue(1, 2) << "99 00 00 02 01";
    QTest::newRow("AMAX_DMAX") << int(Reg::AMAX_DMAX) << 16777215 << "8F 00 FF FF FF";
    // The value is sent as given, even though it is far above BOW_MAX's range of 0..15.
    QTest::newRow("not masked to width") << int(Reg::BOW_MAX) << int(0x80000000) << "88 80 00 00 00";
}

void TestRegisterMap::writeTelegrams()
{
    QFETCH(int, address);
    QFETCH(int, value);
    QFETCH(QString, telegram);
    // Both paths must agree: WriteTelegram called directly, and a PendingTelegram built from the
    // write address byte.
    QCOMPARE(hex(WriteTelegram(uint8_t(address), value)), telegram);
    const PendingTelegram pending{WriteAddressByte(uint8_t(address)), value};
    QCOMPARE(hex(pending.telegram()), telegram);
}

void TestRegisterMap::readTelegramAndReplyValue()
{
    QCOMPARE(hex(ReadTelegram(Reg::X_ACTUAL)), QStringLiteral("01 00 00 00 00"));
    QCOMPARE(hex(ReadTelegram(Reg::CHIP_VERSION)), QStringLiteral("60 00 00 00 00"));
    // The four data bytes read big-endian as a signed 32-bit value, so FF FF FF 9C is -100. 01 FF
    // FF FF stays 0x1FFFFFF rather than being sign-extended from 24 bits.
    QCOMPARE(FromDataBytes(0xFF, 0xFF, 0xFF, 0x9C), -100);
    QCOMPARE(FromDataBytes(0x01, 0xFF, 0xFF, 0xFF), 0x1FFFFFF);
    QCOMPARE(FromDataBytes(0x80, 0, 0, 0), int32_t(0x80000000));
}

void TestRegisterMap::compositeInversesRoundTrip()
{
    // Every ramp mode with every eight-bit flag set must come back unchanged, which shows the two
    // fields do not overlap.
    for (int ramp = 0; ramp < 4; ++ramp)
        for (uint32_t flags = 0; flags < 256; ++flags) {
            const ModeFields f = ModeFieldsOf(uint32_t(ModeValue(ramp, flags)));
            QCOMPARE(f.rampMode, ramp);
            QCOMPARE(f.flags, flags);
        }
    for (int mstep = 0; mstep < 4; ++mstep)
        for (int angle = 0; angle < 4; ++angle) {
            const VencUsSelFields f = VencUsSelFieldsOf(uint32_t(VencUsSelValue(mstep, angle)));
            QCOMPARE(f.microstep, mstep);
            QCOMPARE(f.angle, angle);
        }
    // 0x38A splits back into operation 10 with MD and standby 3 without MD, the inverse of the
    // write example.
    const CurrentCtrlFields c = CurrentCtrlFieldsOf(0x38A);
    QCOMPARE(c.operation, 10);
    QVERIFY(c.operationMD);
    QCOMPARE(c.standby, 3);
    QVERIFY(!c.standbyMD);
    const SeqModeFields s = SeqModeFieldsOf(0x8C);
    QCOMPARE(s.divider, 12); // the poll shows bits 3..0
    QVERIFY(s.stop);
}

void TestRegisterMap::catalogueIsConsistent()
{
    QSet<int> addresses;
    for (const RegisterInfo &r : Registers()) {
        // A duplicate address fails with the register's name.
        QVERIFY2(!addresses.contains(r.address), r.name);
        addresses.insert(r.address);
        // Addresses fit in seven bits, leaving bit 7 of the address byte for the write flag.
        QVERIFY(r.address < 0x80);
        QVERIFY2(r.min <= r.max, r.name);
        // Where a register has both a bit width and captions, the last caption is its top bit.
        if (r.binaryDigits > 0 && !r.bits.empty())
            QCOMPARE(r.bits.back().bit + 1, r.binaryDigits);
    }
    for (int page = 0; page < RegisterPageCount; ++page) {
        const int count = RegisterCountOnPage(RegisterPageId(page));
        // Each page's positions count from 0 without gaps, and each lookup reports its own
        // position.
        for (int position = 0; position < count; ++position)
            QCOMPARE(RegisterOnPage(RegisterPageId(page), position).position, position);
    }
    // Twelve selectable registers; RampGen's three read-only registers have no position.
    QCOMPARE(RegisterCountOnPage(RegisterPageId::RampGen), 12);
    QCOMPARE(RegisterAt(Reg::A_MAX).max, 16777215);
    QCOMPARE(RegisterAt(Reg::VENC_US_CONST).min, -2048);
    QCOMPARE(QString::fromLatin1(RegisterAt(0x56).name), QStringLiteral("STALL_THRESH"));
}

void TestRegisterMap::pageTablesFollowCatalogue()
{
    for (const RegisterPageLayout &page : RegisterPageLayouts()) {
        QCOMPARE(int(page.rows.size()), RegisterCountOnPage(page.id));
        for (int position = 0; position < int(page.rows.size()); ++position)
            QCOMPARE(page.rows[position].address, RegisterOnPage(page.id, position).address);
        // Each LED set must have one LED per bit caption of its register.
        for (const ReadOnlyLeds &set : page.leds)
            QCOMPARE(set.leds.size(), RegisterAt(set.address).bits.size());
    }
}
