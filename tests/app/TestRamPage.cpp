#include "FakePort.h"
#include "ModalHelper.h"
#include "Tests.h"

#include "app/Eval836Main.h"
#include "ram/RamPage.h"
#include "ram/RamTable.h"
#include "widgets/Application.h"
#include "widgets/KRVLMsgBox.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

void TestRamPage::outline()
{
    FakePort port;
    TFormEval836Main form(&port);
    RamPage *page = form.TabRAMPage;
    QCOMPARE(page->objectName(), QStringLiteral("TabRAM"));
    QCOMPARE(page->GrpRAM->title(), QStringLiteral(" RAM (12 bit hex) "));
    QCOMPARE(page->StringGridRAM->rowCount() + 1, 513);
    QCOMPARE(page->StringGridRAM->columnCount() + 1, 17);
    QCOMPARE(page->cellText(0, 0), QString());
    QCOMPARE(page->cellText(1, 0), QStringLiteral("00"));
    QCOMPARE(page->cellText(16, 0), QStringLiteral("0F"));
    QCOMPARE(page->cellText(0, 1), QStringLiteral("0000"));
    QCOMPARE(page->cellText(0, 512), QStringLiteral("1FF0"));
    QCOMPARE(page->cellTexts(), QStringList(RamEntries, QString()));
    QCOMPARE(page->ProgressBarRAM->maximum(), 8191);
    const struct {
        QPushButton *button;
        const char *caption;
        int left;
        bool enabled;
    } buttons[] = {{page->BtnRAMRead, "&Read", 48, false},       {page->BtnRAMWrite, "&Write", 136, false},
                   {page->BtnRAMCalculate, "C&alculate...", 264, true}, {page->BtnRAMLoad, "&Load...", 400, true},
                   {page->BtnRAMSave, "S&ave...", 488, true}};
    for (const auto &b : buttons) {
        QCOMPARE(b.button->text(), QString::fromLatin1(b.caption));
        QCOMPARE(b.button->geometry(), QRect(b.left, 336, 75, 25));
        QCOMPARE(b.button->isEnabled(), b.enabled);
    }
    port.opened = false;
    QTest::mouseClick(form.BtnOpen, Qt::LeftButton);
    QVERIFY(page->BtnRAMRead->isEnabled());
    QVERIFY(page->BtnRAMWrite->isEnabled());
    QTest::mouseClick(form.BtnClose, Qt::LeftButton);
    QVERIFY(!page->BtnRAMRead->isEnabled());
}

void TestRamPage::saveAndLoadFiles()
{
    QTemporaryDir dir;
    RamPage page;
    QStringList cells;
    for (int entry = 0; entry < RamEntries; ++entry)
        cells << HexText(uint32_t(entry % 4096), 3);
    page.setCellTexts(cells);
    const QString path = dir.filePath(QStringLiteral("table.836"));
    page.saveFile(path);
    QCOMPARE(QFileInfo(path).size(), 58368);

    RamPage other;
    other.loadFile(path);
    QCOMPARE(other.cellText(1, 1), QStringLiteral("00"));
    QCOMPARE(other.cellText(16, 512), QStringLiteral("FFF"));
    QCOMPARE(other.cellText(2, 11), QStringLiteral("A1"));
}

void TestRamPage::fileErrorsAreReported()
{
    SetApplicationTitle(QStringLiteral("KRV836 Evaluation Kit"));
    RamPage page;
    page.setEntryText(0, QStringLiteral("123"));
    QString report;
    const auto watch = onNextModal([&report](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        report = box ? box->windowTitle() + ": " + box->text() : QString();
        qobject_cast<QDialog *>(modal)->done(0);
    });
    RunHandler([&page] { page.loadFile(QStringLiteral("/nonexistent/folder/table.836")); });
    QVERIFY2(report.startsWith(QStringLiteral("KRV836 Evaluation Kit: ")), qPrintable(report));
    QVERIFY(report.size() > 24); // the system's own text follows
    QCOMPARE(page.cellText(1, 1), QStringLiteral("123"));

    // A file that cannot be written: reported the same way.
    report.clear();
    const auto watchSave = onNextModal([&report](QWidget *modal) {
        report = modal->windowTitle();
        qobject_cast<QDialog *>(modal)->done(0);
    });
    RunHandler([&page] { page.saveFile(QStringLiteral("/nonexistent/folder/table.836")); });
    QCOMPARE(report, QStringLiteral("KRV836 Evaluation Kit"));
}

void TestRamPage::invalidCellStopsWriteBeforeSending()
{
    FakePort port;
    TFormEval836Main form(&port);
    QTest::mouseClick(form.BtnOpen, Qt::LeftButton);
    form.TimerActions->stop();
    port.written.clear();
    QStringList cells(RamEntries, QStringLiteral("7FF"));
    cells[300] = QStringLiteral("0x1FF");
    form.TabRAMPage->setCellTexts(cells);
    QString message;
    const auto watch = onNextModal([&message](QWidget *modal) {
        message = qobject_cast<TMessageForm *>(modal)->Message->text();
        qobject_cast<QDialog *>(modal)->done(1);
    });
    QTest::mouseClick(form.TabRAMPage->BtnRAMWrite, Qt::LeftButton);
    QCOMPARE(message, QStringLiteral("All cells must be set to valid three-digit hex numbers before!"));
    QVERIFY(port.written.isEmpty());
}
