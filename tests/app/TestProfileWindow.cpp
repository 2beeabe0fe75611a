/*
 * Drives the profile window of the main window against a BoardRig, whose board keeps a register
 * model, and checks saves, loads and what they report. Each test starts its own rig, sets or reads
 * registers in the model through withModel, opens the profile window from the Tools group, and
 * runs a save or a load. It then waits with jobEnds for that job before it compares the table's
 * Register, Line and Result columns, the summary label and the model. Profiles are text files in a
 * QTemporaryDir with one "NAME = value" line per register; registers that are not written stand in
 * comment lines. The last test runs the built program with --version and no display.
 */
#include "Tests.h"

#include "BoardRig.h"
#include "ModalHelper.h"
#include "widgets/KRVLMsgBox.h"
#include "registers/MotionRegisters.h"
#include "registers/RegisterFile.h"
#include "tools/ui/ProfileWindow.h"
#include "tools/ProgramVersion.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The model is reached only inside withModel; the value read is carried out of the callback
// through the captured reference.
uint32_t modelReg(PtyBoardServer &board, uint8_t address)
{
    uint32_t value = 0;
    board.withModel([&](BoardModel &model) { value = model.reg(address); });
    return value;
}

// The profile window of the rig's main window, opened from " Tools ".
ProfileWindow *openProfile(BoardRig &rig)
{
    QPushButton *button = rig.form->GrpTools->findChild<QPushButton *>(QStringLiteral("BtnProfile"));
    if (!button || button->text() != QStringLiteral("Profile…"))
        return nullptr;
    QTest::mouseClick(button, Qt::LeftButton);
    return rig.form->profileWindow();
}

// Texts of one column from top to bottom, so that a whole column can be compared at once.
QStringList column(const QTableWidget *table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << table->item(row, column)->text();
    return texts;
}

} // namespace

void TestProfileWindow::saveReadsTheBoardIntoAProfile()
{
    BoardRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.board.errorString()));
    // A_MAX gets a value to find in the file. X_TARGET is set so that the save has a register it
    // writes only as a comment.
    rig.board.withModel([](BoardModel &model) {
        model.setReg(Reg::A_MAX, 1234);
        model.setReg(Reg::X_TARGET, 0);
    });
    ProfileWindow *profile = openProfile(rig);
    QVERIFY(profile && profile->isVisible());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.reg"));

    profile->saveTo(path);
    QVERIFY(rig.jobEnds());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    // Newlines on both sides match whole lines, so "A_MAX = 1234" must stand alone on its own
    // line.
    QVERIFY(saved.contains("\nA_MAX = 1234\n"));
    QVERIFY(saved.contains("\n# X_TARGET = 0  # moves the motor: position mode runs to it\n"));
    // A row per register read, each saved as a line or standing in a comment.
    QCOMPARE(profile->ProfileTable->rowCount(), int(DumpRegisters().size()));
    const QStringList results = column(profile->ProfileTable, ProfileWindow::ColumnResult);
    // Only real lines count as writes when the file is read back, so the rows marked saved must
    // equal them and commented registers must not be marked saved.
    QCOMPARE(results.count(QStringLiteral("saved")), int(ReadRegisterFile(saved).writes.size()));
    // The X_TARGET row is found by name, so the check does not depend on where the dump puts it.
    const int row = int(column(profile->ProfileTable, ProfileWindow::ColumnRegister).indexOf(QStringLiteral("X_TARGET")));
    QCOMPARE(results.at(row), QStringLiteral("in a comment: moves the motor: position mode runs to it"));
    QVERIFY(profile->LblProfileSummary->text().startsWith(QStringLiteral("Saved ")));
    QVERIFY(rig.form->TimerActions->isActive()); // the poll runs again
}

// A load writes like krv836ctl apply: a profile that moves the motor is refused whole unless
// "Allow motion" is ticked, and then those registers go last.
void TestProfileWindow::loadRefusesMotionUnlessAllowed_data()
{
    QTest::addColumn<bool>("allowMotion");
    QTest::newRow("refused") << false;
    QTest::newRow("allowed") << true;
}

void TestProfileWindow::loadRefusesMotionUnlessAllowed()
{
    QFETCH(bool, allowMotion);
    BoardRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.board.errorString()));
    rig.board.withModel([](BoardModel &model) {
        // Both start at 55, so any write of 10 in the refused case would show in the model.
        model.setReg(Reg::X_TARGET, 55);
        model.setReg(Reg::X_ACTUAL, 55);
    });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("move.reg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("X_TARGET = 10\nV_MAX = 4321\nX_ACTUAL = 10\n# V_ACTUAL = 0  # read-only\n");
    file.close();

    ProfileWindow *profile = openProfile(rig);
    QVERIFY(profile);
    profile->CheckAllowMotion->setChecked(allowMotion);
    profile->loadFrom(path);
    QVERIFY(rig.jobEnds());
    const QStringList names = column(profile->ProfileTable, ProfileWindow::ColumnRegister);
    const QStringList results = column(profile->ProfileTable, ProfileWindow::ColumnResult);
    if (!allowMotion) {
        // Refused: the rows list the file's three write lines in file order. The motion line
        // carries the reason and the others are "not written", as nothing reached the board.
        QCOMPARE(names, (QStringList{QStringLiteral("X_TARGET"), QStringLiteral("V_MAX"), QStringLiteral("X_ACTUAL")}));
        QCOMPARE(results.at(0), QStringLiteral("refused: moves the motor: position mode runs to it"));
        QCOMPARE(results.at(1), QStringLiteral("not written"));
        QCOMPARE(profile->LblProfileSummary->text(),
                 QStringLiteral("move.reg sets registers that move the motor; nothing was written. With \"Allow motion\" "
                                "they are written after all the others."));
        // The model keeps its old values; a partly applied profile would show 4321 or 10 here.
        QCOMPARE(modelReg(rig.board, Reg::V_MAX), 0u);
        QCOMPARE(modelReg(rig.board, Reg::X_ACTUAL), 55u);
        return;
    }
    // In the order written, then what the file holds only in a comment.
    QCOMPARE(names, (QStringList{QStringLiteral("V_MAX"), QStringLiteral("X_ACTUAL"), QStringLiteral("X_TARGET"),
                                 QStringLiteral("V_ACTUAL")}));
    QCOMPARE(column(profile->ProfileTable, ProfileWindow::ColumnLine),
             (QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("4")}));
    QCOMPARE(results, (QStringList{QStringLiteral("written"), QStringLiteral("written"), QStringLiteral("written"),
                                   QStringLiteral("skipped: read-only")}));
    QCOMPARE(profile->LblProfileSummary->text(), QStringLiteral("Wrote 3 registers from move.reg; 1 in comments were skipped."));
    QCOMPARE(modelReg(rig.board, Reg::V_MAX), 4321u);
    QCOMPARE(modelReg(rig.board, Reg::X_TARGET), 10u);
    // X_ACTUAL is polled for up to 5000 ms, while V_MAX and X_TARGET are compared once.
    QTRY_COMPARE_WITH_TIMEOUT(modelReg(rig.board, Reg::X_ACTUAL), 10u, 5000);
}

// A write whose reply is lost most likely reached the chip: it is "not confirmed", not "not
// written", and the lines after it are not written.
void TestProfileWindow::lostReplyIsNotConfirmed()
{
    BoardRig rig;
    QVERIFY2(rig.start(), qPrintable(rig.board.errorString()));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("two.reg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("V_MAX = 4321\nA_MAX = 10\n");
    file.close();
    ProfileWindow *profile = openProfile(rig);
    QVERIFY(profile);
    // With the timer stopped and the link ready, no poll frame is pending, so the single dropped
    // frame is the write of V_MAX.
    rig.form->TimerActions->stop();
    QTRY_VERIFY(rig.form->link().LinkReady()); // no poll request in flight: the next frame is the load's
    rig.board.dropNext(1);
    QString reported;
    // watch answers only the next modal and stays in force until the end of the test. The message
    // box is closed with done(1) after its text is kept.
    const auto watch = onNextModal([&reported](QWidget *modal) { // the failed load's report
        if (auto *box = qobject_cast<TMessageForm *>(modal))
            reported = box->Message->text();
        qobject_cast<QDialog *>(modal)->done(1);
    });
    profile->loadFrom(path);
    QVERIFY(rig.jobEnds());
    // The first write's reply is lost, so it is "not confirmed". The second write is never sent,
    // so it is "not written", and the summary counts 0 written.
    QCOMPARE(column(profile->ProfileTable, ProfileWindow::ColumnResult),
             (QStringList{QStringLiteral("not confirmed: no reply within 1000 ms"), QStringLiteral("not written")}));
    QCOMPARE(profile->LblProfileSummary->text(),
             QStringLiteral("Writing two.reg stopped: write of V_MAX: no reply within 1000 ms. 0 registers were written before."));
    QCOMPARE(reported, QStringLiteral("Communication error!"));
}

// Scripts and packaging tools ask for the version where there is no display.
void TestProfileWindow::programVersionNeedsNoDisplay()
{
    // The child gets this environment without DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM, so it
    // has no display server or platform named for it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    QProcess process;
    process.setProcessEnvironment(environment);
    // The program is looked for next to the test executable and must print exactly its name, the
    // version and a newline, then exit 0 within 10 seconds.
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/krv836-eval"), {QStringLiteral("--version")});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), QStringLiteral("krv836-eval %1\n").arg(QLatin1String(ProgramVersion)));
}
