#include "ram/ui/RamPage.h"

#include "ram/RamFile.h"
#include "files/CheckedSave.h"
#include "ram/RamFileIo.h"
#include "ram/RamTable.h"
#include "widgets/SaveFileDialog.h"
#include "widgets/Application.h"
#include "widgets/KRVLMsgBox.h"
#include "widgets/WidgetBuilding.h"

#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <algorithm>

namespace {

QPushButton *button(QWidget *parent, const QString &caption, const char *name, int left)
{
    return Placed(new QPushButton(caption, parent), name, left, 336, 75, 25);
}

// The sign of life of a long load: a dialog with the share of the file read, shown once the load
// looks like taking longer than a moment. It is modal to the whole program: the events it takes
// in while it shows (at each change of its value) bring no clicks to the other windows.
class LoadProgress {
public:
    LoadProgress(QWidget *parent, const QString &path)
        : m_dialog(QStringLiteral("Loading \"%1\"...").arg(QFileInfo(path).fileName()),
                   QStringLiteral("Cancel"), 0, PerMille, parent)
    {
        m_dialog.setWindowTitle(QStringLiteral("Load KRV836 RAM file"));
        m_dialog.setWindowModality(Qt::ApplicationModal);
        m_dialog.setMinimumDuration(ShowAfterMs);
        m_dialog.setAutoReset(false);
        // Esc that reaches the dialog itself rejects it rather than pressing its Cancel.
        QObject::connect(&m_dialog, &QDialog::rejected, &m_dialog, &QProgressDialog::cancel);
        m_dialog.setValue(0); // the time until it shows runs from here
    }

    // Shows how far the load has come; false once the user cancelled (Esc, Cancel, closing).
    bool update(qint64 bytesRead, qint64 fileSize)
    {
        const int value = fileSize > 0 ? int(std::min<qint64>(PerMille, bytesRead * PerMille / fileSize)) : 0;
        // The dialog takes in the user's input when its value changes, at most a thousand times.
        if (value != m_dialog.value())
            m_dialog.setValue(value);
        return !m_dialog.wasCanceled();
    }

private:
    static constexpr int PerMille = 1000;
    static constexpr int ShowAfterMs = 300;
    QProgressDialog m_dialog;
};

} // namespace

RamPage::RamPage(QWidget *parent)
    : QWidget(parent)
{
    GrpRAM = Placed(new QGroupBox(QStringLiteral(" RAM (12 bit hex) "), this), "GrpRAM", 8, 8, 577, 369);

    StringGridRAM = Placed(new RamGrid(RamRows, RamColumns, GrpRAM), "StringGridRAM", 16, 16, 548, 293);
    StringGridRAM->horizontalHeader()->setDefaultSectionSize(30);
    StringGridRAM->horizontalHeader()->setMinimumSectionSize(20);
    StringGridRAM->verticalHeader()->setMinimumSectionSize(12);
    StringGridRAM->verticalHeader()->setDefaultSectionSize(16);
    StringGridRAM->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGridRAM->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StringGridRAM->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGridRAM->setEditTriggers(QAbstractItemView::AllEditTriggers);
    StringGridRAM->setShowGrid(true);
    QStringList columns;
    for (int column = 1; column <= RamColumns; ++column)
        columns << RamColumnHeader(column);
    QStringList rows;
    for (int row = 1; row <= RamRows; ++row)
        rows << RamRowHeader(row);
    StringGridRAM->setHorizontalHeaderLabels(columns);
    StringGridRAM->setVerticalHeaderLabels(rows);
    for (int entry = 0; entry < RamEntries; ++entry) {
        const RamCell cell = CellOfEntry(entry);
        StringGridRAM->setItem(cell.row - 1, cell.column - 1, new QTableWidgetItem);
    }

    ProgressBarRAM = Placed(new QProgressBar(GrpRAM), "ProgressBarRAM", 48, 315, 513, 17);
    ProgressBarRAM->setRange(0, RamEntries - 1);
    ProgressBarRAM->setValue(0);
    ProgressBarRAM->setTextVisible(false);

    BtnRAMRead = button(GrpRAM, QStringLiteral("&Read"), "BtnRAMRead", 48);
    BtnRAMWrite = button(GrpRAM, QStringLiteral("&Write"), "BtnRAMWrite", 136);
    BtnRAMCalculate = button(GrpRAM, QStringLiteral("C&alculate..."), "BtnRAMCalculate", 264);
    BtnRAMLoad = button(GrpRAM, QStringLiteral("&Load..."), "BtnRAMLoad", 400);
    BtnRAMSave = button(GrpRAM, QStringLiteral("S&ave..."), "BtnRAMSave", 488);
    BtnRAMRead->setEnabled(false);
    BtnRAMWrite->setEnabled(false);
    ConnectHandler(BtnRAMLoad, &QPushButton::clicked, this, &RamPage::BtnRAMLoadClick);
    ConnectHandler(BtnRAMSave, &QPushButton::clicked, this, &RamPage::BtnRAMSaveClick);
}

QString RamPage::cellText(int column, int row) const
{
    if (row == 0)
        return column == 0 ? QString() : StringGridRAM->horizontalHeaderItem(column - 1)->text();
    if (column == 0)
        return StringGridRAM->verticalHeaderItem(row - 1)->text();
    return StringGridRAM->item(row - 1, column - 1)->text();
}

QStringList RamPage::cellTexts() const
{
    QStringList texts;
    texts.reserve(RamEntries);
    for (int entry = 0; entry < RamEntries; ++entry) {
        const RamCell cell = CellOfEntry(entry);
        texts << cellText(cell.column, cell.row);
    }
    return texts;
}

void RamPage::setCellTexts(const QStringList &texts)
{
    for (int entry = 0; entry < RamEntries && entry < texts.size(); ++entry)
        setEntryText(entry, texts[entry]);
}

void RamPage::setEntryText(int entry, const QString &text)
{
    const RamCell cell = CellOfEntry(entry);
    StringGridRAM->item(cell.row - 1, cell.column - 1)->setText(text);
}

void RamPage::commitEdit()
{
    StringGridRAM->commitOpenEditor();
}

void RamPage::setLinkBusy(bool busy)
{
    if (busy)
        commitEdit();
    m_linkBusy = busy;
    StringGridRAM->setEditTriggers(busy ? QAbstractItemView::NoEditTriggers
                                        : QAbstractItemView::AllEditTriggers);
    for (QPushButton *button : {BtnRAMCalculate, BtnRAMLoad, BtnRAMSave})
        button->setEnabled(!busy);
}

void RamPage::changeEvent(QEvent *event)
{
    // Header views take a font of their own from some desktop themes; keep the grid in one font.
    if (event->type() == QEvent::FontChange) {
        StringGridRAM->horizontalHeader()->setFont(font());
        StringGridRAM->verticalHeader()->setFont(font());
    }
    QWidget::changeEvent(event);
}

void RamPage::BtnRAMLoadClick()
{
    const QString path = AskOpenPath(window(), m_folder, QStringLiteral("Open KRV836 RAM file"),
                                     QStringLiteral("KRV836 RAM files (*.836);;All files (*)"));
    if (!path.isEmpty())
        loadFile(path);
}

void RamPage::BtnRAMSaveClick()
{
    commitEdit();
    const QString path = SaveFileDialog::askPath(window(), m_folder, QStringLiteral("Save KRV836 RAM file"),
                                                 QStringLiteral("KRV836 RAM file (*.836);;All files (*)"),
                                                 QStringLiteral("836"));
    if (!path.isEmpty())
        saveFile(path);
}

void RamPage::loadFile(const QString &path)
{
    // Read into a copy: the grid shows a file only when it has been read whole.
    QStringList cells = cellTexts();
    LoadProgress progress(window(), path);
    const RamFileLoad load = LoadRamFile(path, cells, [&progress](qint64 bytesRead, qint64 fileSize) {
        return progress.update(bytesRead, fileSize);
    });
    switch (load.end) {
    case RamFileLoad::End::Cancelled:
        return;
    case RamFileLoad::End::ReadError:
        ShowOkMessage(QStringLiteral("File load error!"));
        return;
    case RamFileLoad::End::Complete:
        break;
    }
    setCellTexts(cells);
    if (const QString unreadable = UnreadablePiecesText(load); !unreadable.isEmpty())
        ShowOkMessage(unreadable, MessageKind::Warning);
}

void RamPage::saveFile(const QString &path)
{
    SaveWholeFile(path, FormatRamFile(cellTexts()));
}

void RamPage::transferStarted()
{
    m_entriesRead.clear();
    m_transferRate = DisplayRate();
    m_progress = 0;
    ProgressBarRAM->setValue(0);
}

void RamPage::entryRead(int entry, uint16_t value)
{
    m_entriesRead.append({entry, value});
}

void RamPage::transferProgress(int n)
{
    m_progress = n;
    // Painted from the event queue, which runs while the next request is on the line, not
    // between a reply and the next request.
    if (!m_showQueued && m_transferRate.due()) {
        m_showQueued = true;
        QMetaObject::invokeMethod(this, [this] {
            m_showQueued = false;
            showTransfer();
        }, Qt::QueuedConnection);
    }
}

void RamPage::transferEnded()
{
    showTransfer();
}

void RamPage::showTransfer()
{
    // Each cell repaints only where it is in view.
    for (const auto &[entry, value] : m_entriesRead)
        setEntryText(entry, ReadCellText(value));
    m_entriesRead.clear();
    ProgressBarRAM->setValue(m_progress);
}
