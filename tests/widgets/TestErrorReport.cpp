/*
 * Checks that an exception escaping a handler is shown as a critical error box and stops only that
 * handler. expectReport arms onNextModal before the action. It records the box's title, text and
 * icon, then accepts the box so the modal loop returns, while RunHandler or ConnectHandler drives
 * the throwing code.
 */
#include "ModalHelper.h"
#include "Tests.h"

#include "widgets/Application.h"
#include "text/Eval836Utils.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

struct Report {
    QString title;
    QString text;
    bool critical = false;
    // Owning the timer ties the watch's lifetime to the report, so both are freed together when
    // the test's unique_ptr releases it.
    std::unique_ptr<QTimer> watch;
};

// Records the error box that the next modal loop shows, and closes it.
Report *expectReport()
{
    auto *report = new Report;
    report->watch = onNextModal([report](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        // Any modal that is not a QMessageBox is skipped, leaving the fields empty.
        if (!box)
            return;
        report->title = box->windowTitle();
        report->text = box->text();
        report->critical = box->icon() == QMessageBox::Critical;
        box->accept();
    });
    return report;
}

} // namespace

void TestErrorReport::uncaughtErrorIsReportedAndHandlerEnds()
{
    SetApplicationTitle(QStringLiteral("KRV836 Evaluation Kit"));
    const std::unique_ptr<Report> report(expectReport());
    bool reachedEnd = false;
    RunHandler([&] {
        // The scan runs right to left, so the trailing '2' throws EConvertError before any other
        // digit is read.
        BinToInt(QStringLiteral("102"));
        reachedEnd = true;
    });
    QVERIFY(!reachedEnd);
    QCOMPARE(report->title, QStringLiteral("KRV836 Evaluation Kit"));
    QCOMPARE(report->text, QStringLiteral("Ungültige Binärzahl"));
    QVERIFY(report->critical);
}

namespace {

class Clicker : public QObject {
public:
    int completed = 0;
    bool fail = true;
    void BtnClick()
    {
        if (fail)
            throw EConvertError("Ungültige Binärzahl");
        ++completed;
    }
};

} // namespace

void TestErrorReport::connectedHandlerErrorLeavesProgramRunning()
{
    QPushButton button(QStringLiteral("Go"));
    button.show();
    Clicker clicker;
    ConnectHandler(&button, &QPushButton::clicked, &clicker, &Clicker::BtnClick);

    const std::unique_ptr<Report> report(expectReport());
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(report->text, QStringLiteral("Ungültige Binärzahl"));
    QCOMPARE(clicker.completed, 0);

    // The program carries on: the next click runs the handler through.
    clicker.fail = false;
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicker.completed, 1);
}
