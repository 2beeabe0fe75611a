/*
 * Tests the RAM page: a grid of 512 rows by 16 columns of three-digit hex entries with Read,
 * Write, Calculate, Load and Save buttons. The tests cover its layout, its file format, how file
 * errors are reported, and how cells draw and tool-tip their texts. Some tests build the page
 * inside the main window over a FakePort; the others use a RamPage alone. Modal dialogs are
 * answered through onNextModal, and reportOf catches what RunHandler shows for a failing action.
 * SmallDisk mounts a tiny tmpfs so that it can be filled up. inkWidth and textDrawnIn measure what
 * a cell draws, as pixels and as the text handed to the paint engine.
 */
#include "FakePort.h"
#include "ModalHelper.h"
#include "Tests.h"

#include "app/Eval836Main.h"
#include "ram/ui/RamPage.h"
#include "ram/RamTable.h"
#include "widgets/Application.h"
#include "widgets/KRVLMsgBox.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPaintEngine>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <cerrno>
#include <sys/stat.h>

namespace {

// An unreadable or missing file yields an empty array, which then compares as empty content.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The text of the next error report while action runs through the handler wrapper, or nothing.
QString reportOf(const std::function<void()> &action)
{
    // The watch lives until the function returns, so only a modal shown while action runs is
    // answered. It is closed with done(0), and a modal that is not a QMessageBox leaves the report
    // empty.
    QString report;
    const auto watch = onNextModal([&report](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        report = box ? box->text() : QString();
        qobject_cast<QDialog *>(modal)->done(0);
    });
    RunHandler(action);
    return report;
}

// A 128 KiB file system of its own, mounted on path (which needs root) and unmounted afterwards.
class SmallDisk {
public:
    // mounted is true only when mount exits with 0. QProcess::execute returns a negative value
    // when the program cannot be started or crashes, so a missing mount command or missing rights
    // also give false.
    explicit SmallDisk(const QString &path)
        : m_path(path)
        , m_mounted(QProcess::execute(QStringLiteral("mount"),
                                      {"-t", "tmpfs", "-o", "size=128k", "tmpfs", path}) == 0)
    {
    }
    // Unmounts only what this object mounted, so a failed mount never unmounts someone else's file
    // system.
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_path});
    }
    bool mounted() const { return m_mounted; }

    // Takes every free byte but free ones (rounded to the file system's pages).
    bool fillUp(qint64 free) const
    {
        // Unbuffered, so each 4096-byte write goes straight to the file system and the first short
        // write marks the disk as full.
        QFile filler(m_path + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        // Cutting free bytes off the end gives them back. For example, free 16384 returns four
        // blocks' worth, and free 0 leaves the disk full.
        return filler.resize(filler.size() - free);
    }

private:
    QString m_path;
    bool m_mounted;
};

// Where dark pixels are, left to right: the width the drawn text takes.
int inkWidth(const QImage &image)
{
    // left starts past the last column and right before the first, so an image with no pixel
    // darker than gray 128 gives 0. Dark pixels in columns 10 to 25 give 16.
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
    return right < left ? 0 : right - left + 1;
}

// The text the grid draws in the cell of row 0 and column, as its paint engine is told it.
QString textDrawnIn(QTableWidget *grid, int column)
{
    // A paint device whose engine discards all drawing except text items and keeps their strings.
    // The text seen is the text the grid actually hands over, after any eliding, rather than
    // pixels.
    class Recorder : public QPaintDevice {
    public:
        explicit Recorder(const QWidget *like)
            : m_like(like)
        {
        }
        QStringList texts;
        QPaintEngine *paintEngine() const override { return &m_engine; }

    protected:
        // Size and logical DPI are those of the widget it stands in for, with a pixel ratio of 1,
        // so the grid lays out and elides text as it does on screen.
        int metric(PaintDeviceMetric metric) const override
        {
            switch (metric) {
            case PdmWidth:
                return m_like->width();
            case PdmHeight:
                return m_like->height();
            case PdmDpiX:
            case PdmPhysicalDpiX:
                return m_like->logicalDpiX();
            case PdmDpiY:
            case PdmPhysicalDpiY:
                return m_like->logicalDpiY();
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return int(devicePixelRatioFScale());
            default:
                return QPaintDevice::metric(metric);
            }
        }

    private:
        class Engine : public QPaintEngine {
        public:
            explicit Engine(QStringList &texts)
                : m_texts(texts)
            {
            }
            bool begin(QPaintDevice *) override { return true; }
            bool end() override { return true; }
            void updateState(const QPaintEngineState &) override {}
            void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
            void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
            void drawPath(const QPainterPath &) override {}
            void drawTextItem(const QPointF &, const QTextItem &item) override { m_texts << item.text(); }
            Type type() const override { return User; }

        private:
            QStringList &m_texts;
        };
        const QWidget *m_like;
        // mutable because paintEngine() is const yet returns a non-const pointer. It is declared
        // after texts, so texts exists before the engine binds its reference to it.
        mutable Engine m_engine{texts};
    };
    Recorder recorder(grid->viewport());
    const QRect cell = grid->visualRect(grid->model()->index(0, column));
    // Rendering with the cell's top left as offset and the cell as region paints only that cell.
    // The texts are joined with '|' so that several draw calls remain visible as separate pieces.
    grid->viewport()->render(&recorder, cell.topLeft(), QRegion(cell));
    return recorder.texts.join(QLatin1Char('|'));
}

void showPage(RamPage &page)
{
    // The program's font and a fixed size, and a wait until the window is exposed, so that column
    // widths and drawing match a shown window.
    page.setFont(ProgramFont());
    page.resize(600, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
}

} // namespace

void TestRamPage::outline()
{
    FakePort port;
    TFormEval836Main form(&port);
    RamPage *page = form.TabRAMPage;
    QCOMPARE(page->objectName(), QStringLiteral("TabRAM"));
    QCOMPARE(page->GrpRAM->title(), QStringLiteral(" RAM (12 bit hex) "));
    // Adding one for the header row and column gives 513 rows and 17 columns. Row headers step by
    // 16, from "0000" to "1FF0".
    QCOMPARE(page->StringGridRAM->rowCount() + 1, 513);
    QCOMPARE(page->StringGridRAM->columnCount() + 1, 17);
    QCOMPARE(page->cellText(0, 0), QString());
    QCOMPARE(page->cellText(1, 0), QStringLiteral("00"));
    QCOMPARE(page->cellText(16, 0), QStringLiteral("0F"));
    QCOMPARE(page->cellText(0, 1), QStringLiteral("0000"));
    QCOMPARE(page->cellText(0, 512), QStringLiteral("1FF0"));
    QCOMPARE(page->cellTexts(), QStringList(RamEntries, QString()));
    // One step per entry: 512 × 16 entries give a maximum of 8191.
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
    // Read and Write are enabled only while the port is open, and closing disables them again.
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
    // Each item is written as "0xNNN, " (7 bytes), and each line holds 16 items and CRLF: 16 × 7 +
    // 2 = 114 bytes, and 114 × 512 lines = 58368.
    QCOMPARE(QFileInfo(path).size(), 58368);

    RamPage other;
    other.loadFile(path);
    // Loaded values are shown with at least two digits: entry 0 gives "00". Column 2 of row 11 is
    // entry 10 × 16 + 1 = 161, shown as "A1".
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
    // The box title is the application title just set, followed by ": " and then the text.
    QVERIFY2(report.startsWith(QStringLiteral("KRV836 Evaluation Kit: ")), qPrintable(report));
    // The prefix is 23 characters long, so more than 24 means some text follows it.
    QVERIFY(report.size() > 24); // the system's own text follows
    // The failed load leaves the cells as they were.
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
    // The timer is stopped and written cleared, so that only frames caused by the Write button
    // could appear.
    form.TimerActions->stop();
    port.written.clear();
    QStringList cells(RamEntries, QStringLiteral("7FF"));
    // Entry 300 is not three hex digits, so the whole write must stop before any frame is sent.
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

void TestRamPage::fullDiskKeepsOldFile_data()
{
    QTest::addColumn<qint64>("free");
    // 16384 bytes leave room for part of the 58368-byte table, and 0 leaves room for none of it.
    QTest::newRow("part of the table fits") << qint64(16384);
    QTest::newRow("nothing fits") << qint64(0);
}

void TestRamPage::fullDiskKeepsOldFile()
{
    QFETCH(qint64, free);
    QTemporaryDir dir;
    const SmallDisk disk(dir.path());
    if (!disk.mounted())
        QSKIP("mounting a small file system needs root");
    RamPage page;
    page.setCellTexts(QStringList(RamEntries, QStringLiteral("123")));
    const QString path = dir.filePath(QStringLiteral("table.836"));
    page.saveFile(path);
    const QByteArray old = contentsOf(path);
    QCOMPARE(old.size(), 58368);
    QVERIFY(disk.fillUp(free));

    page.setCellTexts(QStringList(RamEntries, QStringLiteral("456")));
    // A save that does not fit reports the system's text for ENOSPC.
    QCOMPARE(reportOf([&] { page.saveFile(path); }), qt_error_string(ENOSPC));
    QCOMPARE(contentsOf(path), old);
    // Hidden files are listed too, so a temporary file left behind by the failed save would show
    // up here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", "table.836"}));
}

void TestRamPage::loadRefusesSpecialFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("device") << QStringLiteral("/dev/zero");
    QTest::newRow("folder") << QDir::tempPath();
    QTest::newRow("FIFO") << QStringLiteral("fifo");
}

void TestRamPage::loadRefusesSpecialFiles()
{
    QFETCH(QString, path);
    QTemporaryDir dir;
    if (path == QStringLiteral("fifo")) {
        // The "fifo" row is turned into a named pipe inside the temporary folder at run time.
        path = dir.filePath(path);
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    RamPage page;
    page.setEntryText(0, QStringLiteral("123"));
    // A device, a folder and a FIFO all get the same refusal, and the cells keep their old value.
    QCOMPARE(reportOf([&] { page.loadFile(path); }),
             QStringLiteral("\"%1\" is not a regular file.").arg(path));
    QCOMPARE(page.cellText(1, 1), QStringLiteral("123"));
}

void TestRamPage::typedTextIsTaken()
{
    QTemporaryDir dir;
    RamPage page;
    showPage(page);
    QTableWidget *grid = page.StringGridRAM;
    // Making a cell current opens its editor; QVERIFY inside the lambda returns only from the
    // lambda.
    const auto type = [grid](int column, const QString &text) {
        grid->setCurrentCell(0, column); // the cell made current opens its editor
        QWidget *editor = grid->indexWidget(grid->currentIndex());
        QVERIFY(editor);
        QTest::keyClicks(editor, text);
    };
    type(0, QStringLiteral("7FF"));
    // Typed text stays in the editor until it is committed, so the cell still reads empty.
    QCOMPARE(page.cellText(1, 1), QString()); // still in the editor
    page.commitEdit();
    QCOMPARE(page.cellTexts().first(), QStringLiteral("7FF"));
    QVERIFY(!grid->indexWidget(grid->currentIndex()));
    page.commitEdit(); // no editor open: nothing happens
    QCOMPARE(page.cellTexts().first(), QStringLiteral("7FF"));

    type(1, QStringLiteral("ABC"));
    const QString path = dir.filePath(QStringLiteral("typed.836"));
    const auto watch = onNextModal([&path](QWidget *modal) {
        modal->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
        qobject_cast<QDialog *>(modal)->accept();
    });
    // The save takes the text still open in the editor of column 1. The third cell is empty and is
    // saved as a bare "0x".
    page.BtnRAMSave->click();
    QVERIFY(contentsOf(path).startsWith("0x7FF, 0xABC, 0x, "));
}

void TestRamPage::fileDialogs()
{
    QTemporaryDir dir;
    RamPage page;
    // Both dialogs offer every file, those without a dot in the name too.
    for (QPushButton *button : {page.BtnRAMLoad, page.BtnRAMSave}) {
        QStringList filters;
        const auto watch = onNextModal([&filters](QWidget *modal) {
            filters = qobject_cast<QFileDialog *>(modal)->nameFilters();
            qobject_cast<QDialog *>(modal)->reject();
        });
        button->click();
        QCOMPARE(filters.size(), 2);
        const bool open = button == page.BtnRAMLoad;
        QVERIFY(filters[0].startsWith(open ? "KRV836 RAM files (" : "KRV836 RAM file ("));
        QVERIFY(filters[1].startsWith(QStringLiteral("All files (")));
        // The pattern inside the parentheses of "All files (...)" must match a name without a dot:
        // "*" does, "*.*" would not.
        const QString pattern = filters[1].section(QLatin1Char('('), 1).chopped(1);
        QVERIFY2(QRegularExpression::fromWildcard(pattern).match(QStringLiteral("table")).hasMatch(),
                 qPrintable(pattern));
    }

    // A name in a folder that does not exist is refused in the save dialog, which stays open.
    const QString missing = dir.filePath(QStringLiteral("missing/table.836"));
    const QString path = dir.filePath(QStringLiteral("table.836"));
    QString warning;
    bool stayedOpen = false;
    const auto watch = onNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QDialog *>(modal);
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        name->setText(missing);
        {
            // This inner watch is scoped, so it answers only the warning raised by the first
            // accept and is gone before the second.
            const auto warningWatch = onNextModal([&warning](QWidget *box) {
                warning = qobject_cast<QMessageBox *>(box)->text();
                qobject_cast<QDialog *>(box)->done(0);
            });
            dialog->accept();
        }
        // The save dialog is still visible after the refused name, and the second accept with a
        // valid path saves the file.
        stayedOpen = dialog->isVisible();
        name->setText(path);
        dialog->accept();
    });
    page.BtnRAMSave->click();
    QVERIFY2(warning.startsWith(QDir::toNativeSeparators(dir.filePath(QStringLiteral("missing")))),
             qPrintable(warning));
    QVERIFY(stayedOpen);
    // All cells are empty, so each item is written as "0x, ": 16 × 4 + 2 = 66 bytes per line,
    // times 512 lines.
    QCOMPARE(contentsOf(path).size(), 512 * 66);
}

void TestRamPage::threeDigitTextsShowWhole()
{
    RamPage page;
    showPage(page);
    QTableWidget *grid = page.StringGridRAM;
    QCOMPARE(grid->columnWidth(0), 30);
    QCOMPARE(grid->width(), 548);
    const QFontMetrics metrics(grid->font());
    QString widest = QStringLiteral("000");
    // The widest of all 4096 three-digit texts in the grid's font is the hardest case for a 30 px
    // column.
    for (uint32_t value = 0; value < 4096; ++value) {
        const QString text = HexText(value, 3);
        if (metrics.horizontalAdvance(text) > metrics.horizontalAdvance(widest))
            widest = text;
    }
    page.setEntryText(0, widest);
    grid->setCurrentCell(8, 8); // no selection or focus frame in the cell looked at
    const QImage cell = grid->viewport()->grab(grid->visualRect(grid->model()->index(0, 0))).toImage();

    QImage whole(100, 30, QImage::Format_RGB32);
    whole.fill(Qt::white);
    QPainter painter(&whole);
    painter.setFont(grid->font());
    painter.setPen(Qt::black);
    painter.drawText(10, 20, widest);
    painter.end();
    // The text drawn in the cell must take the same width, within 1 px, as the text drawn
    // unclipped, so no glyph is cut or elided.
    QVERIFY2(qAbs(inkWidth(cell) - inkWidth(whole)) <= 1,
             qPrintable(QStringLiteral("%1 drawn %2 px wide in its cell, %3 px whole")
                            .arg(widest)
                            .arg(inkWidth(cell))
                            .arg(inkWidth(whole))));
}

void TestRamPage::toolTipExactlyWhereTextIsCut()
{
    RamPage page;
    showPage(page);
    QTableWidget *grid = page.StringGridRAM;
    grid->setCurrentCell(8, 8); // no editor in the cell looked at
    // Sends a tool-tip help event to the centre of the cell, as a hover would. It returns an empty
    // string when the event is not accepted or no tip is shown.
    const auto toolTipOf = [grid](int column) {
        const QPoint centre = grid->visualRect(grid->model()->index(0, column)).center();
        QHelpEvent help(QEvent::ToolTip, centre, grid->viewport()->mapToGlobal(centre));
        QApplication::sendEvent(grid->viewport(), &help);
        const QString shown = help.isAccepted() && QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        return shown;
    };
    // Texts at the edge of what a cell holds among them: four hex digits, drawn whole or cut
    // short depending on their glyphs.
    QStringList texts{QStringLiteral("DDD"), QStringLiteral("FFFFFFFB")};
    for (const QString &digit : QStringList{"1", "7", "F", "D", "8", "0"})
        texts << digit + QStringLiteral("FFF") << digit + QStringLiteral("111");
    int cut = 0;
    for (const QString &text : texts) {
        page.setEntryText(0, text);
        const QString drawn = textDrawnIn(grid, 0);
        QVERIFY2(!drawn.isEmpty(), qPrintable(text));
        // A tool tip appears exactly when the drawn text differs from the full text, so a tip on a
        // whole text or none on a cut one both fail.
        QCOMPARE(toolTipOf(0), drawn == text ? QString() : text);
        if (drawn != text)
            ++cut;
    }
    QVERIFY(cut >= 2); // "FFFFFFFB" and a four-digit text at least
    // At least one text must be drawn whole, so that a tip on every cell would fail.
    QVERIFY(cut < texts.size());
}

void TestRamPage::loadWarnsOfUnreadablePieces()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.836"));
    // A line of 16 items "0x1, " with CRLF at the end. Items start at bytes 0, 5, 10 and 15, so
    // byte 15 begins item 4.
    const QByteArray line = QByteArray("0x1, ").repeated(RamColumns) + "\r\n";
    QByteArray bad = line;
    bad.replace(15, 3, "0xZ"); // item 4
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(line.repeated(11) + bad + line.repeated(300) + bad + line.repeated(RamRows - 313));
    file.close();
    RamPage page;
    QString message;
    const auto watch = onNextModal([&message](QWidget *modal) {
        message = qobject_cast<TMessageForm *>(modal)->Message->text();
        qobject_cast<QDialog *>(modal)->done(1);
    });
    page.loadFile(path);
    QCOMPARE(message, QStringLiteral("2 items of the file were empty or not numbers and were set to 00; "
                                     "the first is line 12, item 4."));
    // The cells show the file as it always read.
    QCOMPARE(page.cellText(4, 12), QStringLiteral("00"));
    QCOMPARE(page.cellText(4, 313), QStringLiteral("00"));
    // The next item of the same line loads normally, so only the unreadable items became 00.
    QCOMPARE(page.cellText(5, 12), QStringLiteral("01"));
}

void TestRamPage::longLoadShowsProgressAndCancels()
{
    // A gigabyte of nothing in one line, which takes seconds to read (a sparse file: no disk
    // space taken).
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.836"));
    QFile file(path);
    // resize on a new file makes it 1 GiB of zero bytes.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(1) << 30));
    file.close();
    RamPage page;
    page.setEntryText(0, QStringLiteral("123"));
    // Esc on the progress dialog; any other dialog (the warning after a whole load) is closed.
    QStringList shown;
    QTimer watch;
    // Every 5 ms the active modal is checked. Esc cancels the progress dialog, and any other
    // dialog is closed and recorded.
    QObject::connect(&watch, &QTimer::timeout, [&shown] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        shown << QString::fromLatin1(modal->metaObject()->className());
        if (qobject_cast<QProgressDialog *>(modal))
            QTest::keyClick(modal, Qt::Key_Escape);
        else
            qobject_cast<QDialog *>(modal)->done(0);
    });
    watch.start(5);
    page.loadFile(path);
    // Only the progress dialog was seen, so the load was cancelled before it finished and before
    // any warning.
    QCOMPARE(shown, QStringList{QStringLiteral("QProgressDialog")});
    QCOMPARE(page.cellText(1, 1), QStringLiteral("123")); // a whole load would have set "00"
    // Nothing was loaded: the first cell keeps "123" and the next stays empty.
    QCOMPARE(page.cellText(1, 2), QString());
}
