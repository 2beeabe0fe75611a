#include "tools/ui/LinkLogWindow.h"

#include "files/CheckedSave.h"
#include "widgets/SaveFileDialog.h"
#include "registers/RegisterMap.h"
#include "tools/LinkLog.h"
#include "tools/LinkLogRecording.h"
#include "tools/LinkLogText.h"
#include "tools/ProgramVersion.h"
#include "tools/SessionFacts.h"
#include "widgets/Application.h"
#include "widgets/KRVLMsgBox.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>

// The filtered rows of the log as a table; texts are made only for the cells the view asks for.
class LinkLogTableModel : public QAbstractTableModel {
public:
    LinkLogTableModel(const LinkLog &log, QObject *parent)
        : QAbstractTableModel(parent)
        , m_rows(log)
    {
    }

    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : m_rows.size(); }
    int columnCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : LinkLogColumnCount;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const LinkLogEntry *entry = index.isValid() ? m_rows.entry(index.row()) : nullptr;
        if (!entry)
            return {}; // dropped by the ring since the last refresh
        const auto column = LinkLogColumn(index.column());
        switch (role) {
        case Qt::DisplayRole:
            return LinkLogText(*entry, column);
        case Qt::ForegroundRole:
            return LinkLogMarked(*entry) ? QVariant(QBrush(Qt::red)) : QVariant();
        case Qt::TextAlignmentRole:
            return alignment(column);
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal)
            return {};
        if (role == Qt::DisplayRole)
            return LinkLogColumnTitle(LinkLogColumn(section));
        if (role == Qt::TextAlignmentRole)
            return alignment(LinkLogColumn(section));
        return {};
    }

    const LinkLogFilter &filter() const { return m_rows.filter(); }

    void setFilter(const LinkLogFilter &filter)
    {
        beginResetModel();
        m_rows.setFilter(filter);
        endResetModel();
    }

    // Rows the log no longer holds go, new ones come, each announced to the view.
    void update()
    {
        for (const LinkLogRowRun &run : m_rows.staleRuns()) {
            beginRemoveRows({}, run.first, run.first + run.count - 1);
            m_rows.dropRows(run);
            endRemoveRows();
        }
        const int added = m_rows.newRows();
        if (added == 0) {
            m_rows.appendNewRows(); // entries the filter left out are seen all the same
            return;
        }
        beginInsertRows({}, m_rows.size(), m_rows.size() + added - 1);
        m_rows.appendNewRows();
        endInsertRows();
    }

private:
    static QVariant alignment(LinkLogColumn column)
    {
        const Qt::Alignment horizontal = LinkLogColumnIsNumeric(column) ? Qt::AlignRight : Qt::AlignLeft;
        return (horizontal | Qt::AlignVCenter).toInt();
    }

    LinkLogRows m_rows;
};

namespace {

// A text as wide as the widest a column usually shows, for its starting width.
constexpr std::array<const char *, LinkLogColumnCount> ColumnSamples{
    "99999999.999", "received", "00 00 00 00 00 00 00 00 00", "DRIVER_STATUS_FLAGS", "write",
    "Target pos. reached, Velocity is zero", "100", "1000.000", "9999 bytes discarded"};

} // namespace

LinkLogWindow::LinkLogWindow(LinkLog &log, QWidget *owner, const LinkLogSettings &remembered,
                             const SessionFacts *facts)
    : QWidget(owner, Qt::Window)
    , m_log(log)
    , m_facts(facts)
    , m_model(new LinkLogTableModel(log, this))
    , m_refreshTimer(new QTimer(this))
    , m_recordTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("FormLinkLog"));
    setWindowTitle(QStringLiteral("Link log"));
    setFont(ProgramFont());
    buildControls();
    m_hidePoll->setChecked(remembered.hidePoll);
    if (const int index = m_register->findText(remembered.registerName); index > 0)
        m_register->setCurrentIndex(index);
    filterChanged();
    m_refreshTimer->setInterval(RefreshMs);
    connect(m_refreshTimer, &QTimer::timeout, this, &LinkLogWindow::refresh);
    m_recordTimer->setInterval(RecordMs);
    connect(m_recordTimer, &QTimer::timeout, this, &LinkLogWindow::writeRecording);
}

void LinkLogWindow::buildControls()
{
    m_hidePoll = new QCheckBox(QStringLiteral("Hide status poll"), this);
    m_hidePoll->setObjectName(QStringLiteral("CheckHidePoll"));

    m_register = new QComboBox(this);
    m_register->setObjectName(QStringLiteral("CbLogRegister"));
    m_register->addItem(QStringLiteral("All registers"));
    for (const RegisterInfo &reg : Registers())
        m_register->addItem(QString::fromLatin1(reg.name), reg.address);
    m_register->setMaxVisibleItems(20);

    m_clear = new QPushButton(QStringLiteral("Clear"), this);
    m_clear->setObjectName(QStringLiteral("BtnLogClear"));
    m_save = new QPushButton(QStringLiteral("Save..."), this);
    m_save->setObjectName(QStringLiteral("BtnLogSave"));
    m_record = new QPushButton(QStringLiteral("Record..."), this);
    m_record->setObjectName(QStringLiteral("BtnLogRecord"));
    m_record->setToolTip(QStringLiteral("Writes every frame to a CSV file as it comes, until stopped"));
    m_recordState = new QLabel(this);
    m_recordState->setObjectName(QStringLiteral("LblRecording"));

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("LogTable"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setWordWrap(false);
    // Rows of one height, so that a table of many thousand rows scrolls without measuring them.
    QHeaderView *rows = m_table->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 4);
    QHeaderView *columns = m_table->horizontalHeader();
    for (int c = 0; c < LinkLogColumnCount; ++c) {
        const int sample = fontMetrics().horizontalAdvance(QString::fromLatin1(ColumnSamples[size_t(c)]));
        const int title = fontMetrics().horizontalAdvance(LinkLogColumnTitle(LinkLogColumn(c)));
        columns->resizeSection(c, std::max(sample, title) + 16);
    }
    columns->setStretchLastSection(true);

    auto *controls = new QHBoxLayout;
    controls->addWidget(m_hidePoll);
    controls->addSpacing(12);
    controls->addWidget(new QLabel(QStringLiteral("Register:"), this));
    controls->addWidget(m_register);
    controls->addStretch();
    controls->addWidget(m_recordState);
    controls->addWidget(m_record);
    controls->addSpacing(12);
    controls->addWidget(m_clear);
    controls->addWidget(m_save);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(m_table);
    resize(980, 520);

    ConnectHandler(m_clear, &QPushButton::clicked, this, &LinkLogWindow::BtnLogClearClick);
    ConnectHandler(m_save, &QPushButton::clicked, this, &LinkLogWindow::BtnLogSaveClick);
    ConnectHandler(m_record, &QPushButton::clicked, this, &LinkLogWindow::BtnLogRecordClick);
    connect(m_hidePoll, &QCheckBox::toggled, this, &LinkLogWindow::filterChanged);
    connect(m_register, &QComboBox::currentIndexChanged, this, &LinkLogWindow::filterChanged);
}

void LinkLogWindow::refresh()
{
    const QScrollBar *bar = m_table->verticalScrollBar();
    const bool following = bar->value() >= bar->maximum();
    m_model->update();
    if (following)
        m_table->scrollToBottom();
}

void LinkLogWindow::filterChanged()
{
    LinkLogFilter filter;
    filter.hidePoll = m_hidePoll->isChecked();
    if (const QVariant address = m_register->currentData(); address.isValid())
        filter.address = uint8_t(address.toUInt());
    m_model->setFilter(filter);
    m_table->scrollToBottom();
}

void LinkLogWindow::BtnLogClearClick()
{
    m_log.clear();
    refresh();
}

void LinkLogWindow::BtnLogSaveClick()
{
    const QString path = SaveFileDialog::askPath(this, m_folder, QStringLiteral("Save link log"),
                                                 QStringLiteral("CSV (*.csv);;Text (*.txt);;All files (*)"));
    if (!path.isEmpty())
        saveTo(path);
}

void LinkLogWindow::saveTo(const QString &path)
{
    try {
        SaveWholeFile(path, LinkLogFileData(path, m_log, m_model->filter()));
    } catch (const std::runtime_error &error) {
        ShowOkMessage(QString::fromUtf8(error.what()));
    }
}

LinkLogSettings LinkLogWindow::settings() const
{
    return {m_hidePoll->isChecked(), m_register->currentIndex() > 0 ? m_register->currentText() : QString()};
}

void LinkLogWindow::BtnLogRecordClick()
{
    if (recording()) {
        stopRecording();
        return;
    }
    const QString path = SaveFileDialog::askPath(this, m_folder, QStringLiteral("Record link log"),
                                                 QStringLiteral("CSV (*.csv);;All files (*)"),
                                                 QStringLiteral("csv"));
    if (!path.isEmpty())
        recordTo(path);
}

bool LinkLogWindow::recording() const
{
    return m_log.recording() != nullptr;
}

void LinkLogWindow::recordTo(const QString &path)
{
    RecordingHeader header;
    const QDateTime now = QDateTime::currentDateTime();
    header.started = now.toOffsetFromUtc(now.offsetFromUtc()); // written with its offset from UTC
    header.port = m_facts ? m_facts->port() : QString();
    header.chipVersion = m_facts ? m_facts->chipVersion() : QString();
    header.programVersion = QString::fromLatin1(ProgramVersion);
    try {
        m_log.startRecording(std::make_unique<LinkLogRecording>(path, header));
    } catch (const std::runtime_error &error) {
        ShowOkMessage(QString::fromUtf8(error.what()));
        return;
    }
    m_recordTimer->start();
    recordingChanged();
}

void LinkLogWindow::writeRecording()
{
    if (!recording())
        return;
    const QString path = m_log.recording()->path();
    try {
        m_log.writeRecording();
    } catch (const std::runtime_error &error) {
        recordingFailed(path, QString::fromUtf8(error.what()));
        return;
    }
    recordingChanged();
}

void LinkLogWindow::stopRecording()
{
    writeRecording();
    if (!recording())
        return; // the last batch failed, and said so
    const QString name = QFileInfo(m_log.recording()->path()).fileName();
    const uint64_t frames = m_log.recording()->frames();
    m_log.stopRecording(); // nothing is left to write
    m_recordTimer->stop();
    recordingChanged();
    m_recordState->setText(QStringLiteral("%1 frames recorded to %2").arg(frames).arg(name));
}

void LinkLogWindow::recordingChanged()
{
    const LinkLogRecording *recording = m_log.recording();
    m_record->setText(recording ? QStringLiteral("Stop recording") : QStringLiteral("Record..."));
    if (!recording)
        return;
    m_recordState->setText(QStringLiteral("Recording to %1: %2 frames")
                               .arg(QFileInfo(recording->path()).fileName())
                               .arg(recording->frames()));
    m_recordState->setToolTip(QDir::toNativeSeparators(recording->path()));
}

void LinkLogWindow::recordingFailed(const QString &path, const QString &reason)
{
    m_recordTimer->stop();
    recordingChanged();
    m_recordState->setText(QStringLiteral("Recording stopped: %1").arg(reason));
    ShowOkMessage(QStringLiteral("The recording to \"%1\" stopped: %2.\r"
                             "The file keeps the frames recorded until then.")
                  .arg(QDir::toNativeSeparators(path), reason));
}

void LinkLogWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
    m_refreshTimer->start();
}

void LinkLogWindow::hideEvent(QHideEvent *event)
{
    m_refreshTimer->stop();
    QWidget::hideEvent(event);
}
