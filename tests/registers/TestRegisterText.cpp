/*
 * Qt Test cases for the register text layer: finding a register by name or address, parsing NAME =
 * VALUE assignments, formatting polled words as the window shows them, reading whole register
 * files, and turning a dump back into writes. Each _data slot fills a table, and QTest runs the
 * matching slot once per row through QFETCH. The later cases chain the calls under test:
 * FormatRegisterDump output goes into ReadRegisterFile, whose writes go into PlanProfileWrites. A
 * change to any of these text formats changes the strings expected here.
 */
#include "Tests.h"

#include "registers/MotionRegisters.h"
#include "registers/RegisterFile.h"
#include "registers/RegisterText.h"

#include <QTest>

void TestRegisterText::namesAndAddresses_data()
{
    QTest::addColumn<QString>("text");
    // An int column cannot hold a pointer, so -1 stands for FindRegister returning null.
    QTest::addColumn<int>("address"); // -1: none
    QTest::newRow("name") << "X_ACTUAL" << 0x01;
    QTest::newRow("any letter case") << "x_actual" << 0x01;
    QTest::newRow("blanks around") << " PID_E " << 0x28;
    QTest::newRow("hex address") << "0x21" << 0x21;
    QTest::newRow("decimal address") << "33" << 0x21;
    QTest::newRow("binary address") << "0b11" << 0x03;
    // A register read under one name and written under another is found by its read name;
    // dumpIsTakenBackByApply shows 0x56 read as STALL_VALUE and written as STALL_THRESH.
    QTest::newRow("read name of 0x56") << "stall_value" << 0x56;
    // An address inside the 7-bit range that no register uses is treated like an unknown name.
    QTest::newRow("unused address") << "0x0E" << -1;
    QTest::newRow("beyond 7 bits") << "0x80" << -1;
    QTest::newRow("unknown name") << "X_ACTUALS" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestRegisterText::namesAndAddresses()
{
    QFETCH(QString, text);
    QFETCH(int, address);
    const RegisterInfo *reg = FindRegister(text);
    // Mapping null to -1 lets one comparison cover rows that find a register and rows that do not.
    QCOMPARE(reg ? int(reg->address) : -1, address);
}

void TestRegisterText::newValues_data()
{
    QTest::addColumn<QString>("assignment");
    // Held as qint64 so that rows with negative decimals and rows with hex words above INT32_MAX
    // both compare against the signed 32-bit word ReadAssignment gives.
    QTest::addColumn<qint64>("value"); // the word sent, as a signed number
    QTest::addColumn<QString>("error");
    QTest::newRow("negative decimal") << "X_TARGET = -100" << qint64(-100) << QString();
    // 0xFFFFFF9C is -100 as a 32-bit two's complement word, so the hex and decimal rows expect the
    // same value.
    QTest::newRow("hex word is two's complement") << "x_target=0xFFFFFF9C" << qint64(-100) << QString();
    QTest::newRow("binary") << "BOW_MAX=0b1111" << qint64(15) << QString();
    QTest::newRow("signed range low") << "VENC_US_CONST=-2048" << qint64(-2048) << QString();
    QTest::newRow("bit fields within") << "CURRENT_CTRL=0x8F8F" << qint64(0x8F8F) << QString();
    // A numeric address on the left names the register as a name would; 16777215 is the top of
    // A_MAX's 0..16777215 range shown in the next row.
    QTest::newRow("address names it") << "0x05 = 16777215" << qint64(16777215) << QString();
    QTest::newRow("above range") << "A_MAX=16777216" << qint64(0) << "A_MAX: 16777216 is outside 0..16777215";
    QTest::newRow("below signed range") << "VENC_US_CONST=-2049" << qint64(0) << "VENC_US_CONST: -2049 is outside -2048..2047";
    // Error messages repeat the value in the form it was typed, here 0x10 rather than 16.
    QTest::newRow("hex beyond range") << "BOW_MAX=0x10" << qint64(0) << "BOW_MAX: 0x10 is outside 0..15";
    // This check comes before the register's own range: a value outside -2147483648..4294967295
    // cannot be a 32-bit word at all.
    QTest::newRow("beyond 32 bits") << "V_MAX=0x100000000" << qint64(0)
                                   << "V_MAX: 0x100000000 is not a 32-bit value (-2147483648..4294967295)";
    QTest::newRow("not a number") << "V_MAX=12a" << qint64(0) << "V_MAX: \"12a\" is not a number (decimal, 0x hex or 0b binary)";
    QTest::newRow("empty value") << "V_MAX=" << qint64(0) << "V_MAX: \"\" is not a number (decimal, 0x hex or 0b binary)";
    // Registers made of bit fields are also checked against their field mask, and the message
    // gives the mask in hex.
    QTest::newRow("bit outside MODE") << "MODE=0x400" << qint64(0)
                                      << "MODE: 0x400 sets bits outside the register's fields (mask 0x3FF)";
    QTest::newRow("divider bit 3") << "SEQ_MODE=8" << qint64(0)
                                   << "SEQ_MODE: 8 sets bits outside the register's fields (mask 0x87)";
    // PID_ISUM accepts only 0; STATUS and RAM_ACCESS are refused whatever the value.
    QTest::newRow("cleared register") << "PID_ISUM=1" << qint64(0) << "PID_ISUM: only 0 (cleared by any write)";
    QTest::newRow("read-only") << "STATUS=1" << qint64(0) << "STATUS is read-only";
    QTest::newRow("RAM port") << "RAM_ACCESS=1" << qint64(0) << "RAM_ACCESS is the sine-wave RAM's port; use \"ram write\"";
    QTest::newRow("no such register") << "FOO=1" << qint64(0) << "no register named \"FOO\"";
    QTest::newRow("no equals sign") << "V_MAX 5" << qint64(0) << "\"V_MAX 5\" is not NAME = VALUE";
}

void TestRegisterText::newValues()
{
    QFETCH(QString, assignment);
    QFETCH(qint64, value);
    QFETCH(QString, error);
    const RegisterAssignment read = ReadAssignment(assignment);
    QCOMPARE(read.error, error);
    // reg must be set exactly when the expected error is empty. The value column holds 0 on
    // failing rows and is compared only when a register came back.
    QCOMPARE(read.reg != nullptr, error.isEmpty());
    if (read.reg)
        QCOMPARE(qint64(read.value), value);
}

void TestRegisterText::readValuesAsTheWindowShowsThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<uint>("word");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("number");
    QTest::newRow("polled decimal") << "X_ACTUAL" << 0xFFFFFF9Cu << "-100" << qint64(-100);
    // PID_E is read as a signed 25-bit value: 0x1FFFFFF sign-extends to -1, and 0x1000000 (bit 24
    // alone) to -16777216.
    QTest::newRow("PID_E all 25 bits") << "PID_E" << 0x1FFFFFFu << "-1" << qint64(-1);
    QTest::newRow("PID_E 2^24") << "PID_E" << 0x1000000u << "-16777216" << qint64(-16777216);
    // MODE is shown as 10 binary digits: 0x112 sets bits 8, 4 and 1, giving 0100010010.
    QTest::newRow("MODE bits") << "MODE" << 0x112u << "0100010010" << qint64(0x112);
    // STATUS 0x15 sets bits 0, 2 and 4, and each of them adds a name. 0x8 sets only bit 3, which
    // names nothing, so the text is none.
    QTest::newRow("status LEDs lit") << "STATUS" << 0x15u << "Target pos. reached, Velocity is zero, ENC_WARNDIST exceeded"
                                     << qint64(0x15);
    QTest::newRow("status LEDs dark") << "STATUS" << 0x8u << "none" << qint64(8);
    // SequencerMode in the poll tests lights the stop LED for 0x8A and not for 0x0F, which matches
    // bit 7 adding Sequencer stop here.
    QTest::newRow("sequencer") << "SEQ_MODE" << 0x8Cu << "12, Sequencer stop" << qint64(0x8C);
    QTest::newRow("chip version") << "CHIP_VERSION" << 0x836105u << "KRV836 V1.05" << qint64(0x836105);
    // A full 32-bit register reads its word as signed, so 0xFFFFFFFB is -5.
    QTest::newRow("sent decimal") << "V_MAX" << 0xFFFFFFFBu << "-5" << qint64(-5);
    QTest::newRow("sent bits") << "ENC_MODE" << 0x2001u << "10000000000001" << qint64(0x2001);
    QTest::newRow("currents") << "CURRENT_CTRL" << 0x38Au << "Operation: 10 MD, Standby: 3" << qint64(0x38A);
}

void TestRegisterText::readValuesAsTheWindowShowsThem()
{
    QFETCH(QString, name);
    QFETCH(uint, word);
    QFETCH(QString, text);
    QFETCH(qint64, number);
    const RegisterInfo *reg = FindRegister(name);
    QVERIFY(reg);
    QCOMPARE(RegisterValueText(*reg, word), text);
    // RegisterNumber gives the same number the text is made from: sign-extended for decimal
    // registers, and the raw word for bit-field registers.
    QCOMPARE(RegisterNumber(*reg, word), number);
}

void TestRegisterText::registerFileIsCheckedWhole()
{
    // The input mixes CRLF and LF endings, a full-line comment, a blank line, leading blanks, a
    // lowercase name and a trailing # comment; only the three assignments count as writes.
    const RegisterFileContents good =
        ReadRegisterFile("# morning set-up\r\nV_MAX = 1000\r\n\r\n  a_max=0x10  # ramp\r\nX_TARGET = -5\n");
    QVERIFY(good.errors.isEmpty());
    QCOMPARE(int(good.writes.size()), 3);
    QCOMPARE(good.writes[1].line, 4);
    // The catalogue's uppercase name is stored even though the file gave a_max.
    QCOMPARE(QLatin1String(good.writes[1].reg->name), QLatin1String("A_MAX"));
    QCOMPARE(good.writes[1].value, 16);
    QCOMPARE(good.writes[2].value, -5);

    // Every bad line is named, not only the first.
    const RegisterFileContents bad = ReadRegisterFile("V_MAX = 1\nX_TARGET = 2\nA_MAX = 99999999\nFOO = 1\nD_MAX = 3\n");
    // Each error is prefixed with line N: and comes from the same message ReadAssignment produces.
    QCOMPARE(bad.errors, (QStringList{QStringLiteral("line 3: A_MAX: 99999999 is outside 0..16777215"),
                                      QStringLiteral("line 4: no register named \"FOO\"")}));
}

void TestRegisterText::dumpIsTakenBackByApply()
{
    // RegisterAt returns a reference; the lambda takes its address so that entries fit
    // DumpedRegister's pointer field.
    const auto reg = [](uint8_t address) { return &RegisterAt(address); };
    // Each entry covers a different case: two motion registers, a read-only one, one cleared by
    // any write, one written under another name, one out of range, and two that should come back
    // as writes.
    const std::vector<DumpedRegister> dumped{
        {reg(Reg::MODE), 0x112},         {reg(Reg::X_ACTUAL), uint32_t(-7)}, {reg(Reg::V_ACTUAL), 30},
        {reg(Reg::VENC_US_CONST), uint32_t(-2048)}, {reg(Reg::PID_ISUM), 5},  {reg(Reg::STALL_VALUE), 6},
        {reg(Reg::INTERRUPT_MASK), 0x81}, {reg(Reg::BOW_MAX), 99}, // more than a write may set
    };
    // The dump is formatted and then parsed back as a register file, so the dump text must itself
    // be a valid file with no errors.
    const RegisterFileContents back = ReadRegisterFile(FormatRegisterDump(dumped, QStringLiteral("test")));
    QVERIFY2(back.errors.isEmpty(), qPrintable(back.errors.join(QLatin1Char('\n'))));
    std::vector<std::pair<uint8_t, int32_t>> writes;
    for (const RegisterFileLine &line : back.writes)
        writes.emplace_back(line.reg->address, line.value);
    // Only VENC_US_CONST, at its low bound, and INTERRUPT_MASK survive as writes, in dump order.
    const std::vector<std::pair<uint8_t, int32_t>> expected{{Reg::VENC_US_CONST, -2048}, {Reg::INTERRUPT_MASK, 0x81}};
    QCOMPARE(writes, expected);

    // The rest stands in comments that name the register, its value and why.
    QStringList commented;
    for (const RegisterFileComment &comment : back.commented)
        commented << QStringLiteral("%1 = %2: %3").arg(ReadName(*comment.reg), comment.value, comment.reason);
    // The comments keep dump order. The out-of-range reason reuses the ReadAssignment message,
    // register name included.
    QCOMPARE(commented,
             (QStringList{QStringLiteral("MODE = 0x112: moves the motor: ") + MotionReason(*reg(Reg::MODE)),
                          QStringLiteral("X_ACTUAL = -7: moves the motor: ") + MotionReason(*reg(Reg::X_ACTUAL)),
                          QStringLiteral("V_ACTUAL = 30: read-only"), QStringLiteral("PID_ISUM = 5: cleared by any write"),
                          QStringLiteral("STALL_VALUE = 6: read as STALL_VALUE, written as STALL_THRESH"),
                          QStringLiteral("BOW_MAX = 99: BOW_MAX: 99 is outside 0..15")}));
}

// Whatever the board holds, a dump writes no register whose write moves the motor as a line.
void TestRegisterText::dumpWritesNoMotionLine()
{
    // Every dumpable register gets the same small value, so what becomes a write or a comment
    // depends on the register alone.
    std::vector<DumpedRegister> dumped;
    for (const RegisterInfo *reg : DumpRegisters())
        dumped.push_back({reg, 5});
    const RegisterFileContents back = ReadRegisterFile(FormatRegisterDump(dumped, QStringLiteral("test")));
    QVERIFY(!back.writes.empty());
    for (const RegisterFileLine &line : back.writes)
        QVERIFY2(!IsMotionRegister(*line.reg), line.reg->name);
    int motionComments = 0;
    for (const RegisterFileComment &comment : back.commented)
        motionComments += comment.reason.startsWith(QStringLiteral("moves the motor: ")) ? 1 : 0;
    // The number of comments starting with moves the motor: must equal the number of motion
    // registers.
    QCOMPARE(motionComments, int(MotionRegisters().size()));
    // Every one of them is a register a profile could write, so that allowing motion means something.
    for (const RegisterInfo *reg : MotionRegisters())
        QVERIFY2(WhyNotWritable(*reg).isEmpty(), reg->name);
}

void TestRegisterText::motionLinesRefusedOrWrittenLast_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("allowMotion");
    // Expected writes are plain names. A register written more than once appears as NAME@line, so
    // each of its writes is checked in its file order.
    QTest::addColumn<QStringList>("written"); // in the order written
    QTest::addColumn<QStringList>("refused");
    // Motion lines are interleaved with configuration lines, X_TARGET appears twice in different
    // letter case, and the X_ENC line is a comment that must be ignored.
    const QByteArray mixed = "MODE = 0\nX_TARGET = 100\nV_MAX = 5\n# X_ENC = 3\nX_ACTUAL = 0\nA_MAX = 7\nx_target = 200\n";
    QTest::newRow("configuration only") << QByteArray("V_MAX = 5\nA_MAX = 7\nPOS_LIMIT_L = -9\nX_COMPARE = 1\n") << false
                                        << QStringList{"V_MAX", "A_MAX", "POS_LIMIT_L", "X_COMPARE"} << QStringList{};
    // When motion is refused, nothing at all is written, not just the motion lines, and every
    // refused line is listed with its line number and reason.
    QTest::newRow("motion refused, the file whole") << mixed << false << QStringList{}
                                                    << QStringList{"line 1: MODE moves the motor: " + MotionReason(RegisterAt(Reg::MODE)),
                                                                   "line 2: X_TARGET moves the motor: position mode runs to it",
                                                                   "line 5: X_ACTUAL moves the motor: " + MotionReason(RegisterAt(Reg::X_ACTUAL)),
                                                                   "line 7: X_TARGET moves the motor: position mode runs to it"};
    // Counters before targets, the ramp mode last; a register given twice keeps its file order.
    QTest::newRow("motion allowed, after the configuration")
        << mixed << true << QStringList{"V_MAX", "A_MAX", "X_ACTUAL", "X_TARGET@2", "X_TARGET@7", "MODE"} << QStringList{};
    // A numeric address resolves to X_TARGET and is refused just as the name is.
    QTest::newRow("address of a motion register") << QByteArray("0x09 = 1\n") << false << QStringList{}
                                                  << QStringList{"line 1: X_TARGET moves the motor: position mode runs to it"};
}

void TestRegisterText::motionLinesRefusedOrWrittenLast()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, allowMotion);
    QFETCH(QStringList, written);
    QFETCH(QStringList, refused);
    const RegisterFileContents contents = ReadRegisterFile(file);
    QVERIFY(contents.errors.isEmpty());
    const ProfileWrites plan = PlanProfileWrites(contents.writes, allowMotion);
    QStringList order;
    for (const RegisterFileLine &line : plan.writes) {
        const QString name = QString::fromLatin1(line.reg->name);
        // Names in the expected list stay bare. Any other name, the repeated X_TARGET here, gets
        // @line so its two writes can be told apart.
        order << (written.contains(name) ? name : QStringLiteral("%1@%2").arg(name).arg(line.line));
    }
    QCOMPARE(order, written);
    QCOMPARE(plan.refused, refused);
    // allowed() must be true exactly when no line was refused.
    QCOMPARE(plan.allowed(), refused.isEmpty());
}
