/*
 * Shows the log in a table that follows it while the window is visible. The model wraps
 * LinkLogRows and turns each refresh into row removals and insertions the view can apply, with
 * cell texts made only when the view asks for them. The controls build a LinkLogFilter and reset
 * the model with it. A timer runs only while the window is shown; it refreshes the rows and keeps
 * the view at the bottom if it was already there. Saving writes the log's entries under the
 * current filter.
 */
#include "tools/LinkLogWindow.h"

#include "files/CheckedSave.h"
#include "ram/SaveFileDialog.h"
#include "registers/RegisterMap.h"
#include "tools/LinkLog.h"
#include "widgets/Application.h"
#include "widgets/KRVLMsgBox.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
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
            // Marked rows (no reply, bad checksum, discarded bytes, not sent) are drawn in red.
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
        // A new filter rebuilds every row, so a full reset is announced instead of row-by-row
        // steps.
        beginResetModel();
        m_rows.setFilter(filter);
        endResetModel();
    }

    // Rows the log no longer holds go, new ones come, each announced to the view.
    void update()
    {
        if (const int stale = m_rows.staleRows(); stale > 0) {
            beginRemoveRows({}, 0, stale - 1);
            m_rows.dropStaleRows();
            endRemoveRows();
        }
        // Counted before appending, because the view must be told the range of the new rows before
        // they exist.
        const int added = m_rows.newRows();
        if (added == 0) {
            m_rows.appendNewRows(); // entries the filter left out are seen all the same
            return;
        }
        // Example: with 10 rows and 3 new entries passing, rows 10 to 12 are announced.
        beginInsertRows({}, m_rows.size(), m_rows.size() + added - 1);
        m_rows.appendNewRows();
        endInsertRows();
    }

private:
    static QVariant alignment(LinkLogColumn column)
    {
        const Qt::Alignment horizontal = LinkLogColumnIsNumeric(column) ? Qt::AlignRight : Qt::AlignLeft;
        // Combined with vertical centring and passed as an int, the form item views read for
        // TextAlignmentRole.
        return (horizontal | Qt::AlignVCenter).toInt();
    }

    LinkLogRows m_rows;
};

namespace {

// A text as wide as the widest a column usually shows, for its starting width.
constexpr std::array<const char *, LinkLogColumnCount> ColumnSamples{
    "99999999", "received", "00 00 00 00 00 00 00 00 00", "DRIVER_STATUS_FLAGS", "write",
    "Target pos. reached, Velocity is zero", "100", "1000", "9999 bytes discarded"};

void showError(const QString &text)
{
    ShowMessageBox(text, MessageKind::Error, ButtonSet({MessageButton::OK}), 0);
}

} // namespace

// The model and the timer are children of the window and go with it. The timer starts only when
// the window is shown.
LinkLogWindow::LinkLogWindow(LinkLog &log, QWidget *owner)
    : QWidget(owner, Qt::Window)
    , m_log(log)
    , m_model(new LinkLogTableModel(log, this))
    , m_refreshTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("FormLinkLog"));
    setWindowTitle(QStringLiteral("Link log"));
    setFont(ProgramFont());
    buildControls();
    m_refreshTimer->setInterval(RefreshMs);
    connect(m_refreshTimer, &QTimer::timeout, this, &LinkLogWindow::refresh);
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
        // Each column starts as wide as its sample text or its title, whichever is wider, plus 16
        // pixels.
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
    controls->addWidget(m_clear);
    controls->addWidget(m_save);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(m_table);
    resize(980, 520);

    connect(m_hidePoll, &QCheckBox::toggled, this, &LinkLogWindow::filterChanged);
    connect(m_register, &QComboBox::currentIndexChanged, this, &LinkLogWindow::filterChanged);
    ConnectHandler(m_clear, &QPushButton::clicked, this, &LinkLogWindow::BtnLogClearClick);
    ConnectHandler(m_save, &QPushButton::clicked, this, &LinkLogWindow::BtnLogSaveClick);
}

void LinkLogWindow::refresh()
{
    const QScrollBar *bar = m_table->verticalScrollBar();
    // Checked before the update, so only a view already at its bottom follows new rows, and a view
    // scrolled back for reading stays put.
    const bool following = bar->value() >= bar->maximum();
    m_model->update();
    if (following)
        m_table->scrollToBottom();
}

void LinkLogWindow::filterChanged()
{
    LinkLogFilter filter;
    filter.hidePoll = m_hidePoll->isChecked();
    // "All registers" has no data, so the invalid variant leaves the address unset.
    if (const QVariant address = m_register->currentData(); address.isValid())
        filter.address = uint8_t(address.toUInt());
    m_model->setFilter(filter);
    // Row positions change wholesale under a reset, so the view jumps to the newest rows.
    m_table->scrollToBottom();
}

void LinkLogWindow::BtnLogClearClick()
{
    // Refreshing at once removes the cleared rows from the table instead of waiting for the timer.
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
        // Written from the log with the model's filter, so the file holds the entries the window's
        // filter lets through, as CSV or aligned text depending on the name. A failure is shown to
        // the user rather than thrown out of the click handler.
        SaveWholeFile(path, LinkLogFileData(path, m_log, m_model->filter()));
    } catch (const std::runtime_error &error) {
        showError(QString::fromUtf8(error.what()));
    }
}

void LinkLogWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Brought up to date at once, since the timer was stopped while the window was hidden and its
    // first tick comes only after a full interval.
    refresh();
    m_refreshTimer->start();
}

void LinkLogWindow::hideEvent(QHideEvent *event)
{
    // Stopped before the base handler runs, so a hidden window does no refresh work.
    m_refreshTimer->stop();
    QWidget::hideEvent(event);
}
