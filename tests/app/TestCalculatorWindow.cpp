#include "FakePort.h"
#include "ModalHelper.h"
#include "Tests.h"

#include "app/Eval836Main.h"
#include "calc/ui/Eval836Calculate.h"
#include "ram/ui/RamPage.h"
#include "ram/RamTable.h"
#include "widgets/Application.h"
#include "widgets/FloatSpinEdit.h"
#include "widgets/IntSpinEdit.h"
#include "widgets/KRVLMsgBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>

namespace {

struct CalcRig {
    FakePort port;
    TFormEval836Main form{&port};
    TFormEval836Calculate *calc = nullptr;

    CalcRig()
    {
        form.show();
        QTest::mouseClick(form.TabRAMPage->BtnRAMCalculate, Qt::LeftButton);
        calc = form.calculator();
    }

    // Clicks a button of the calculator and returns "caption: text" of the dialog it showed.
    QString click(QPushButton *button)
    {
        QString shown;
        const auto watch = onNextModal([&shown](QWidget *modal) {
            if (auto *form = qobject_cast<TMessageForm *>(modal))
                shown = form->windowTitle() + ": " + form->Message->text();
            else if (auto *box = qobject_cast<QMessageBox *>(modal))
                shown = box->windowTitle() + ": " + box->text();
            qobject_cast<QDialog *>(modal)->done(1);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents(); // the posted hand-over
        return shown;
    }
    QString cell(int column, int row) const { return form.TabRAMPage->cellText(column, row); }
};

} // namespace

void TestCalculatorWindow::opensOnceAndHidesOnClose()
{
    CalcRig rig;
    QVERIFY(rig.calc);
    QVERIFY(rig.calc->isVisible());
    QCOMPARE(rig.calc->windowTitle(), QStringLiteral("Waveform Calculator"));
    QCOMPARE(rig.calc->size(), QSize(537, 529));
    QCOMPARE(rig.calc->minimumSize(), rig.calc->maximumSize());
    QVERIFY(!(rig.calc->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(rig.calc->EditA[1]->text(), QStringLiteral("0.500000000000"));
    QCOMPARE(rig.calc->EditC[2]->text(), QStringLiteral("4.000000000000"));
    QVERIFY(rig.calc->CheckAutoscale->isChecked());

    rig.calc->EditExpression->setText(QStringLiteral("x/2"));
    rig.calc->close();
    QVERIFY(!rig.calc->isVisible());
    QTest::mouseClick(rig.form.TabRAMPage->BtnRAMCalculate, Qt::LeftButton);
    QCOMPARE(rig.form.calculator(), rig.calc);
    QVERIFY(rig.calc->isVisible());
    QCOMPARE(rig.calc->EditExpression->text(), QStringLiteral("x/2"));
}

void TestCalculatorWindow::defaultHarmonicsHandOver()
{
    CalcRig rig;
    QCOMPARE(rig.click(rig.calc->BtnCalculate), QString());
    QCOMPARE(rig.calc->EditFactor->text(), QStringLiteral("0.819204440910"));
    QCOMPARE(rig.cell(1, 1), QStringLiteral("000"));
    QCOMPARE(rig.cell(2, 1), QStringLiteral("007"));
    QCOMPARE(rig.cell(3, 1), QStringLiteral("00F"));
    QCOMPARE(rig.cell(16, 512), QStringLiteral("000"));
    const RamCell top = CellOfEntry(910);
    const RamCell bottom = CellOfEntry(7281);
    QCOMPARE(rig.cell(top.column, top.row), QStringLiteral("FFF"));
    QCOMPARE(rig.cell(bottom.column, bottom.row), QStringLiteral("FFF"));

    // A hundred times the amplitudes: Scale shows 0.00819204440909723... with twelve decimals,
    // and the table is computed from what it shows, so the peaks stay below 4095.
    const char *hundreds[] = {"100", "50", "25"};
    for (int k = 0; k < 3; ++k) {
        rig.calc->EditA[k]->selectAll();
        QTest::keyClicks(rig.calc->EditA[k], QString::fromLatin1(hundreds[k]));
    }
    QCOMPARE(rig.click(rig.calc->BtnCalculate), QString());
    QCOMPARE(rig.calc->EditFactor->text(), QStringLiteral("0.008192044409"));
    QCOMPARE(rig.cell(top.column, top.row), QStringLiteral("FFE"));
    QCOMPARE(rig.cell(bottom.column, bottom.row), QStringLiteral("FFE"));
}

void TestCalculatorWindow::overflowHandsNothingOver()
{
    CalcRig rig;
    rig.calc->CheckAutoscale->setChecked(false);
    QCOMPARE(rig.click(rig.calc->BtnCalculate),
             QStringLiteral("Error: Overflow! At least one value is greater than 4095 ($FFF)."));
    QCOMPARE(rig.cell(2, 1), QString());

    rig.calc->EditExpression->setText(QStringLiteral("x"));
    QCOMPARE(rig.click(rig.calc->BtnCalculateExpression),
             QStringLiteral("Error: Overflow! At least one value is greater than 4095 ($FFF)."));
    QCOMPARE(rig.cell(2, 1), QString());
}

void TestCalculatorWindow::negativeValuesAsEightDigits()
{
    CalcRig rig;
    rig.calc->EditOffset->setValue(-100);
    QCOMPARE(rig.click(rig.calc->BtnCalculate), QString());
    QCOMPARE(rig.calc->EditFactor->text(), QStringLiteral("0.784359267229"));
    QCOMPARE(rig.cell(1, 1), QStringLiteral("FFFFFF9C"));
}

void TestCalculatorWindow::tinyAmplitudesScaleLikeOrdinaryOnes()
{
    CalcRig rig;
    QCOMPARE(rig.click(rig.calc->BtnCalculate), QString());
    const WaveTable ordinary = rig.calc->table();

    // Amplitudes 1E-300 times the defaults: Scale becomes 1E300 times the default one.
    const char *tiny[] = {"1E-300", "0.5E-300", "0.25E-300"};
    for (int k = 0; k < 3; ++k) {
        rig.calc->EditA[k]->selectAll();
        QTest::keyClicks(rig.calc->EditA[k], QString::fromLatin1(tiny[k]));
    }
    QCOMPARE(rig.click(rig.calc->BtnCalculate), QString());
    const auto &scaled = rig.calc->table().RamValues;
    const auto difference = std::mismatch(scaled.begin(), scaled.end(), ordinary.RamValues.begin());
    QCOMPARE(int(difference.first - scaled.begin()), WavePoints); // no point differs
    QCOMPARE(rig.cell(2, 1), QStringLiteral("007"));
    QCOMPARE(rig.calc->EditFactor->text(),
             QStringLiteral("819204440910") + QString(288, u'0') + QStringLiteral(".000000000000"));
}

void TestCalculatorWindow::expressionMessages()
{
    SetApplicationTitle(QStringLiteral("KRV836 Evaluation Kit"));
    CalcRig rig;
    rig.calc->EditExpression->setText(QStringLiteral("x/2"));
    QCOMPARE(rig.click(rig.calc->BtnCalculateExpression), QString());
    QCOMPARE(rig.cell(16, 512), QStringLiteral("FFF"));

    rig.calc->EditExpression->setText(QString());
    QCOMPARE(rig.click(rig.calc->BtnCalculateExpression), QStringLiteral("Error: Syntax error in the expression!"));
    rig.calc->EditExpression->setText(QStringLiteral("2x"));
    QCOMPARE(rig.click(rig.calc->BtnCalculateExpression), QStringLiteral("Error: Syntax error in the expression!"));
    rig.calc->EditExpression->setText(QStringLiteral("(x"));
    QCOMPARE(rig.click(rig.calc->BtnCalculateExpression), QStringLiteral("Error: Missing \")\" in the expression!"));

    // A math error goes to the default error report; nothing is handed over.
    rig.calc->EditExpression->setText(QStringLiteral("1/(x-5)"));
    const QString report = rig.click(rig.calc->BtnCalculateExpression);
    QVERIFY2(report.startsWith(QStringLiteral("KRV836 Evaluation Kit: ")), qPrintable(report));
    QCOMPARE(rig.cell(16, 512), QStringLiteral("FFF"));
    QCOMPARE(rig.calc->table().RamValues[4], 1);
}

void TestCalculatorWindow::helpText()
{
    CalcRig rig;
    const QString expected = QStringLiteral("Functions: sin, cos, tan, asin, acos, atan, deg, rad, log, ln, exp\r"
                                            "                  sqrt, round, int, abs, sign\rVariables: x, pi\r"
                                            "Operators: +, -, *, /, ^");
    QCOMPARE(TFormEval836Calculate::HelpText(), expected);
    // Shown as four lines.
    QCOMPARE(rig.click(rig.calc->BtnHelp), QStringLiteral("Information: ") + QString(expected).replace('\r', '\n'));
}
