/*
 * Builds and runs the scope window. Samples arrive through pollSample or captureSample into
 * per-channel SampleRings. A timer-driven redraw copies only what each ring gained since its last
 * pass into that channel's QCPGraph, then slides the time axis and autoscales the values before a
 * queued replot. The channel index ties together m_channels, m_graphs, the poll rings, m_drawn,
 * m_stale and the table rows, so rows must be added in channel order. Most side-panel edits only
 * set m_viewChanged or mark graphs stale, and the next redraw does the work; the redraw timer runs
 * only while the window is shown.
 */
#include "tools/ScopeWindow.h"

#include "files/CheckedSave.h"
#include "ram/SaveFileDialog.h"
#include "registers/RegisterText.h"
#include "tools/Capture.h"
#include "tools/ScopeCsv.h"
#include "widgets/Application.h"
#include "widgets/KRVLMsgBox.h"

#include <QBuffer>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableWidget>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Column indexes of ScopeChannelList; the colour column holds no text, only a background.
enum ChannelColumn { ColumnName, ColumnColour, ColumnScale };

// Sets the object name and hands the same widget back, so a widget can be made, named and stored
// in one expression.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QPushButton *button(const char *caption, const char *name)
{
    return named(new QPushButton(QString::fromLatin1(caption)), name);
}

// A number field that keeps the program's "." whatever the desktop's locale.
QDoubleSpinBox *numberField(const char *name, double low, double high, int decimals)
{
    auto *field = named(new QDoubleSpinBox, name);
    field->setLocale(QLocale::c());
    field->setRange(low, high);
    field->setDecimals(decimals);
    return field;
}

void showError(const QString &text)
{
    ShowMessageBox(text, MessageKind::Error, ButtonSet({MessageButton::OK}), 0);
}

} // namespace

ScopeWindow::ScopeWindow(QWidget *owner)
    : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("ScopeWindow"));
    setWindowTitle(QStringLiteral("Scope"));
    setFont(ProgramFont());
    // Every address starts at -1 (no channel) before the rows are added, because addChannelRow
    // fills in the address of each channel already in m_channels.
    m_channelOf.fill(-1);
    buildControls();
    for (int channel = 0; channel < m_channels.count(); ++channel)
        addChannelRow(channel);
    refreshLegend();
    // The poll view starts at [0, PollSpanSeconds]; followNewest keeps this width as samples come.
    ScopePlot->xAxis->setRange(0, PollSpanSeconds);
    resize(760, 520);

    // 1000 / 30 gives 33 ms in integer arithmetic, about 30 redraws a second; the timer is started
    // in showEvent, not here.
    m_redrawTimer.setInterval(1000 / RedrawsPerSecond);
    connect(&m_redrawTimer, &QTimer::timeout, this, &ScopeWindow::redraw);
}

void ScopeWindow::buildControls()
{
    ScopePlot = named(new QCustomPlot, "ScopePlot");
    ScopePlot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    ScopePlot->setMouseTracking(true); // the cursor read-out follows the mouse without a button held
    ScopePlot->xAxis->setLabel(QStringLiteral("time (s)"));
    ScopePlot->legend->setVisible(true);
    ScopePlot->legend->setFont(font());
    ScopePlot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
    ScopePlot->setMinimumSize(300, 200);
    LblCursor = named(new QLabel(QStringLiteral(" ")), "LblCursor");
    LblCursor->setTextInteractionFlags(Qt::TextSelectableByMouse);

    ScopeChannelList = named(new QTableWidget(0, 3), "ScopeChannels");
    ScopeChannelList->setHorizontalHeaderLabels(
        {QStringLiteral("Channel"), QString(), QStringLiteral("Scale")});
    ScopeChannelList->verticalHeader()->setVisible(false);
    // Rows are a little taller than the text: the font height plus 6 pixels.
    ScopeChannelList->verticalHeader()->setDefaultSectionSize(ScopeChannelList->fontMetrics().height() + 6);
    ScopeChannelList->horizontalHeader()->setSectionResizeMode(ColumnName, QHeaderView::Stretch);
    ScopeChannelList->horizontalHeader()->setSectionResizeMode(ColumnColour, QHeaderView::Fixed);
    ScopeChannelList->horizontalHeader()->resizeSection(ColumnColour, 22);
    ScopeChannelList->horizontalHeader()->resizeSection(ColumnScale, 64);
    ScopeChannelList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only scale items carry ItemIsEditable, so these triggers open an editor in that column
    // alone; a double-click on a colour cell goes to channelCellDoubleClicked instead.
    ScopeChannelList->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    CbAddChannel = named(new QComboBox, "CbAddChannel");
    CbAddChannel->setMaxVisibleItems(20);
    BtnAddChannel = button("Add", "BtnAddChannel");

    CheckAutoscale = named(new QCheckBox(QStringLiteral("Autoscale")), "CheckAutoscale");
    CheckAutoscale->setChecked(true);
    EditRangeMin = numberField("EditRangeMin", -1e12, 1e12, 3);
    EditRangeMax = numberField("EditRangeMax", -1e12, 1e12, 3);
    // Autoscale starts on, so the range fields start disabled to match autoscaleToggled.
    EditRangeMin->setEnabled(false);
    EditRangeMax->setEnabled(false);

    CbSource = named(new QComboBox, "CbSource");
    CbSource->addItems({QStringLiteral("Status poll"), QStringLiteral("Capture")});
    BtnPause = button("Pause", "BtnPause");

    EditCaptureSeconds = numberField("EditCaptureSeconds", 0.1, MaxCaptureMs / 1000, 1);
    EditCaptureSeconds->setValue(5);
    BtnCapture = button("Capture", "BtnCapture");
    BtnStopCapture = button("Stop", "BtnStopCapture");
    BtnStopCapture->setEnabled(false);
    CheckCaptureOnSend = named(new QCheckBox(QStringLiteral("Capture on Send")), "CheckCaptureOnSend");
    LblCaptureState = named(new QLabel, "LblCaptureState");
    BtnExportCsv = button("Export CSV...", "BtnExportCsv");
    BtnExportPng = button("Export PNG...", "BtnExportPng");

    auto *addRow = new QHBoxLayout;
    addRow->addWidget(CbAddChannel, 1);
    addRow->addWidget(BtnAddChannel);

    auto *valueAxis = named(new QGroupBox(QStringLiteral(" Value axis ")), "GrpValueAxis");
    auto *valueGrid = new QGridLayout(valueAxis);
    valueGrid->addWidget(CheckAutoscale, 0, 0, 1, 4);
    valueGrid->addWidget(new QLabel(QStringLiteral("Min")), 1, 0);
    valueGrid->addWidget(EditRangeMin, 1, 1);
    valueGrid->addWidget(new QLabel(QStringLiteral("Max")), 1, 2);
    valueGrid->addWidget(EditRangeMax, 1, 3);
    valueGrid->setColumnStretch(1, 1);
    valueGrid->setColumnStretch(3, 1);

    auto *source = named(new QGroupBox(QStringLiteral(" Source ")), "GrpSource");
    auto *sourceRow = new QHBoxLayout(source);
    sourceRow->addWidget(CbSource, 1);
    sourceRow->addWidget(BtnPause);

    auto *capture = named(new QGroupBox(QStringLiteral(" Capture ")), "GrpCapture");
    auto *captureGrid = new QGridLayout(capture);
    captureGrid->addWidget(new QLabel(QStringLiteral("Length (s)")), 0, 0);
    captureGrid->addWidget(EditCaptureSeconds, 0, 1);
    captureGrid->addWidget(BtnCapture, 1, 0);
    captureGrid->addWidget(BtnStopCapture, 1, 1);
    captureGrid->addWidget(CheckCaptureOnSend, 2, 0, 1, 2);
    captureGrid->addWidget(LblCaptureState, 3, 0, 1, 2);

    auto *exportRow = new QHBoxLayout;
    exportRow->addWidget(BtnExportCsv);
    exportRow->addWidget(BtnExportPng);

    auto *side = new QVBoxLayout;
    side->addWidget(ScopeChannelList, 1);
    side->addLayout(addRow);
    side->addWidget(valueAxis);
    side->addWidget(source);
    side->addWidget(capture);
    side->addLayout(exportRow);

    auto *chart = new QVBoxLayout;
    chart->addWidget(ScopePlot, 1);
    chart->addWidget(LblCursor);

    auto *columns = new QHBoxLayout(this);
    columns->addLayout(chart, 1);
    auto *sidePanel = new QWidget;
    sidePanel->setLayout(side);
    sidePanel->setFixedWidth(250);
    side->setContentsMargins(0, 0, 0, 0);
    columns->addWidget(sidePanel);

    connect(ScopeChannelList, &QTableWidget::cellChanged, this, &ScopeWindow::channelItemChanged);
    connect(ScopeChannelList, &QTableWidget::cellDoubleClicked, this, &ScopeWindow::channelCellDoubleClicked);
    ConnectHandler(BtnAddChannel, &QPushButton::clicked, this, &ScopeWindow::BtnAddChannelClick);
    connect(CheckAutoscale, &QCheckBox::toggled, this, &ScopeWindow::autoscaleToggled);
    connect(EditRangeMin, &QDoubleSpinBox::editingFinished, this, &ScopeWindow::rangeEdited);
    connect(EditRangeMax, &QDoubleSpinBox::editingFinished, this, &ScopeWindow::rangeEdited);
    // Every change of the value axis, by drag, zoom, autoscale or the fields, writes the range
    // back into EditRangeMin and EditRangeMax.
    connect(ScopePlot->yAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this,
            &ScopeWindow::valueRangeChanged);
    connect(CbSource, &QComboBox::currentIndexChanged, this, &ScopeWindow::sourceChanged);
    ConnectHandler(BtnPause, &QPushButton::clicked, this, &ScopeWindow::BtnPauseClick);
    ConnectHandler(BtnCapture, &QPushButton::clicked, this, &ScopeWindow::BtnCaptureClick);
    ConnectHandler(BtnStopCapture, &QPushButton::clicked, this, &ScopeWindow::BtnStopCaptureClick);
    ConnectHandler(BtnExportCsv, &QPushButton::clicked, this, &ScopeWindow::BtnExportCsvClick);
    ConnectHandler(BtnExportPng, &QPushButton::clicked, this, &ScopeWindow::BtnExportPngClick);
    // pixelToCoord gives seconds on the time axis, while showCursor works in milliseconds, hence
    // the factor 1000.
    connect(ScopePlot, &QCustomPlot::mouseMove, this, [this](QMouseEvent *event) {
        showCursor(ScopePlot->xAxis->pixelToCoord(event->position().x()) * 1000);
    });
    // Loads the fields from the value axis as it stands, before any range change has been
    // signalled.
    valueRangeChanged();
}

// Appends one entry per channel to m_graphs, m_pollRings, m_drawn and m_stale, so channel must
// equal their current size; the new graph starts stale so that the first redraw fills it.
void ScopeWindow::addChannelRow(int channel)
{
    const ScopeChannel &ch = m_channels.at(channel);
    QCPGraph *graph = ScopePlot->addGraph();
    graph->setName(ch.name);
    graph->setPen(QPen(QColor(QRgb(ch.rgb))));
    graph->setVisible(ch.shown);
    m_graphs.push_back(graph);
    m_pollRings.emplace_back();
    m_drawn.push_back(0);
    m_stale.push_back(true);
    // Lets pollSample find this channel from the register address.
    m_channelOf[ch.address] = channel;

    // insertRow and setItem emit cellChanged; the flag, reset when the rollback leaves scope,
    // makes channelItemChanged ignore those signals.
    const QScopedValueRollback<bool> updating(m_updatingList, true);
    ScopeChannelList->insertRow(channel);
    auto *name = new QTableWidgetItem(ch.name);
    // The name cell is checkable but not editable: its tick is the channel's shown flag.
    name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    name->setCheckState(ch.shown ? Qt::Checked : Qt::Unchecked);
    auto *colour = new QTableWidgetItem;
    colour->setFlags(Qt::ItemIsEnabled);
    colour->setBackground(QColor(QRgb(ch.rgb)));
    colour->setToolTip(QStringLiteral("Double-click to choose the colour"));
    auto *scale = new QTableWidgetItem(ScaleFactorText(ch.scale));
    scale->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    scale->setToolTip(QStringLiteral("The chart shows the register's number times this"));
    ScopeChannelList->setItem(channel, ColumnName, name);
    ScopeChannelList->setItem(channel, ColumnColour, colour);
    ScopeChannelList->setItem(channel, ColumnScale, scale);

    // The add list is refilled from m_channels.addableNames() after each new row.
    CbAddChannel->clear();
    CbAddChannel->addItems(m_channels.addableNames());
}

// Handles user edits of a cell: the tick in the name column and the text in the scale column.
void ScopeWindow::channelItemChanged(int row, int column)
{
    if (m_updatingList)
        return;
    if (column == ColumnName) {
        m_channels.setShown(row, ScopeChannelList->item(row, column)->checkState() == Qt::Checked);
        showChannel(row);
    } else if (column == ColumnScale) {
        const QString text = ScopeChannelList->item(row, column)->text();
        if (const std::optional<double> scale = ReadScaleFactor(text)) {
            m_channels.setScale(row, *scale);
            // The graph holds values already multiplied by the scale, so the next redraw refills
            // the whole graph.
            m_stale[size_t(row)] = true;
        }
        // A text that is no scale factor goes back to the factor in use.
        const QScopedValueRollback<bool> updating(m_updatingList, true);
        // The text is rewritten even after a valid entry, so it shows in ScaleFactorText's form;
        // the guard keeps this write from re-entering here.
        ScopeChannelList->item(row, column)->setText(ScaleFactorText(m_channels.at(row).scale));
    }
}

void ScopeWindow::channelCellDoubleClicked(int row, int column)
{
    if (column != ColumnColour)
        return;
    // Uses Qt's own dialog rather than the platform's; a cancelled dialog gives an invalid colour
    // and changes nothing.
    const QColor chosen = QColorDialog::getColor(QColor(QRgb(m_channels.at(row).rgb)), this,
                                                 QStringLiteral("Colour of %1").arg(m_channels.at(row).name),
                                                 QColorDialog::DontUseNativeDialog);
    if (!chosen.isValid())
        return;
    // The mask keeps the RGB bits and drops the alpha byte.
    m_channels.setColour(row, chosen.rgb() & 0xFFFFFF);
    ScopeChannelList->item(row, column)->setBackground(chosen);
    m_graphs[size_t(row)]->setPen(QPen(chosen));
    // The pen is set on the graph at once; the flag makes the next redraw replot.
    m_viewChanged = true;
}

void ScopeWindow::showChannel(int channel)
{
    m_graphs[size_t(channel)]->setVisible(m_channels.at(channel).shown);
    refreshLegend();
    m_viewChanged = true;
}

void ScopeWindow::refreshLegend()
{
    // The legend is rebuilt from scratch so that it holds only the shown graphs, in channel order.
    ScopePlot->legend->clearItems();
    for (int channel = 0; channel < m_channels.count(); ++channel)
        if (m_channels.at(channel).shown)
            m_graphs[size_t(channel)]->addToLegend();
}

void ScopeWindow::BtnAddChannelClick()
{
    // add returns an empty string on success and the reason otherwise; on success the new channel
    // is the last one.
    if (const QString why = m_channels.add(CbAddChannel->currentText()); !why.isEmpty()) {
        showError(why);
        return;
    }
    addChannelRow(m_channels.count() - 1);
    refreshLegend();
    m_viewChanged = true;
}

std::vector<uint8_t> ScopeWindow::captureAddresses() const
{
    return m_channels.shownAddresses();
}

double ScopeWindow::captureLengthMs() const
{
    return EditCaptureSeconds->value() * 1000;
}

bool ScopeWindow::captureOnSendArmed() const
{
    return CheckCaptureOnSend->isChecked();
}

void ScopeWindow::disarmCaptureOnSend()
{
    CheckCaptureOnSend->setChecked(false);
}

void ScopeWindow::pollSample(uint8_t address, uint32_t word)
{
    // Poll values are dropped while the capture is on view, so the poll rings hold only what came
    // while the poll source was selected.
    if (CbSource->currentIndex() != SourcePoll)
        return;
    // The address is masked to 7 bits to index the 128 entries of m_channelOf; -1 means no channel
    // watches that register.
    const int channel = m_channelOf[address & 0x7F];
    if (channel < 0)
        return;
    // The clock starts with the first sample taken, so that sample sits at 0 ms; nanoseconds
    // divided by 1e6 give milliseconds.
    if (!m_pollClock.isValid())
        m_pollClock.start();
    m_pollRings[size_t(channel)].append(double(m_pollClock.nsecsElapsed()) / 1e6,
                                        RegisterNumber(RegisterAt(address), word));
}

void ScopeWindow::captureStarted()
{
    // The addresses are fixed here, so captureSample's channel index and shownRing's lookup keep
    // referring to this capture even if the shown channels change later.
    m_captureAddresses = captureAddresses();
    // New empty rings drop the previous capture; their appended() falls below m_drawn, which makes
    // redraw clear those graphs.
    m_captureRings.assign(m_captureAddresses.size(), SampleRing());
    m_captureMs = captureLengthMs();
    BtnCapture->setEnabled(false);
    BtnStopCapture->setEnabled(true);
    LblCaptureState->setText(QStringLiteral("Capturing..."));
    // When the capture is already on view, setCurrentIndex would signal no change, so
    // sourceChanged is called directly to mark the graphs stale and set the time axis.
    if (CbSource->currentIndex() == SourceCapture)
        sourceChanged();
    else
        CbSource->setCurrentIndex(SourceCapture);
}

void ScopeWindow::captureSample(int channel, double timeMs, int64_t value)
{
    // Indexes outside the rings of the running capture are ignored.
    if (channel >= 0 && channel < int(m_captureRings.size()))
        m_captureRings[size_t(channel)].append(timeMs, value);
}

void ScopeWindow::captureEnded(bool ok)
{
    BtnCapture->setEnabled(true);
    BtnStopCapture->setEnabled(false);
    uint64_t samples = 0;
    // The status text counts appended() summed over every capture ring.
    for (const SampleRing &ring : m_captureRings)
        samples += ring.appended();
    LblCaptureState->setText(ok ? QStringLiteral("%1 samples captured").arg(samples)
                                : QStringLiteral("Capture failed after %1 samples").arg(samples));
    m_viewChanged = true;
}

void ScopeWindow::sourceChanged()
{
    // The rings on view change with the source, so every graph is refilled from the new ones.
    std::fill(m_stale.begin(), m_stale.end(), true);
    if (CbSource->currentIndex() == SourceCapture)
        setCaptureRange();
    m_viewChanged = true;
}

void ScopeWindow::setCaptureRange()
{
    // The axis covers the last capture started, or the field's length before any capture: 5 s
    // gives [0, 5].
    ScopePlot->xAxis->setRange(0, (m_captureMs > 0 ? m_captureMs : captureLengthMs()) / 1000);
}

void ScopeWindow::BtnPauseClick()
{
    // Pausing only stops redraw from adding samples; the rings go on filling, and a graph that
    // must be cleared is still cleared.
    m_paused = !m_paused;
    BtnPause->setText(m_paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
}

void ScopeWindow::BtnCaptureClick()
{
    // A capture reads the shown channels, so with none shown nothing is asked of the main window.
    if (captureAddresses().empty()) {
        showError(QStringLiteral("No channel is shown: tick the channels to capture."));
        return;
    }
    emit captureRequested();
}

void ScopeWindow::BtnStopCaptureClick()
{
    emit stopRequested();
}

QByteArray ScopeWindow::csv() const
{
    std::vector<CsvColumn> columns;
    // Writes one column per channel that is shown and has a ring in the source on view; in the
    // capture view, a channel the last capture did not read gives no column.
    for (int channel = 0; channel < m_channels.count(); ++channel)
        if (const SampleRing *ring = shownRing(channel); ring && m_channels.at(channel).shown)
            columns.push_back({m_channels.at(channel).name, ring});
    return ScopeCsv(columns);
}

void ScopeWindow::BtnExportCsvClick()
{
    const QString path = SaveFileDialog::askPath(this, m_folder, QStringLiteral("Export CSV"),
                                     QStringLiteral("CSV files (*.csv);;All files (*)"),
                                     QStringLiteral("csv"));
    // Nothing is written when askPath returns an empty path.
    if (path.isEmpty())
        return;
    // Failures of SaveWholeFile arrive as exceptions and are shown as a message rather than
    // leaving the handler.
    try {
        SaveWholeFile(path, csv());
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
    }
}

void ScopeWindow::BtnExportPngClick()
{
    const QString path = SaveFileDialog::askPath(this, m_folder, QStringLiteral("Export PNG"),
                                     QStringLiteral("PNG images (*.png);;All files (*)"),
                                     QStringLiteral("png"));
    if (path.isEmpty())
        return;
    // Drawn in memory first, so that the file is saved as every other one: whole, or the old file
    // stays as it was.
    QImage image = ScopePlot->toPixmap().toImage();
    constexpr int DotsPerMetre = 3780; // 96 dpi, the chart's own mark
    image.setDotsPerMeterX(DotsPerMetre);
    image.setDotsPerMeterY(DotsPerMetre);
    QByteArray png;
    QBuffer buffer(&png);
    // The PNG is encoded into the byte array first; a failure there is reported with the path, and
    // no file has been touched yet.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        showError(QStringLiteral("%1 could not be written.").arg(QDir::toNativeSeparators(path)));
        return;
    }
    try {
        SaveWholeFile(path, png);
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
    }
}

void ScopeWindow::autoscaleToggled(bool on)
{
    // The fields are editable only with autoscale off; redraw reads the box itself, so turning
    // autoscale on takes effect at the next tick.
    EditRangeMin->setEnabled(!on);
    EditRangeMax->setEnabled(!on);
    m_viewChanged = true;
}

void ScopeWindow::rangeEdited()
{
    const double low = EditRangeMin->value();
    const double high = EditRangeMax->value();
    // A range is applied only when low is below high; otherwise the fields go back to the axis
    // range, so min 5 with max 5 is undone.
    if (low < high)
        ScopePlot->yAxis->setRange(low, high);
    else
        valueRangeChanged(); // the fields show the range in use again
    // A queued replot, so several changes in one event-loop pass give a single replot.
    ScopePlot->replot(QCustomPlot::rpQueuedReplot);
}

void ScopeWindow::valueRangeChanged()
{
    const QCPRange range = ScopePlot->yAxis->range();
    EditRangeMin->setValue(range.lower);
    EditRangeMax->setValue(range.upper);
}

void ScopeWindow::showCursor(double timeMs)
{
    std::vector<ReadoutValue> values;
    for (int channel = 0; channel < m_channels.count(); ++channel) {
        if (!m_channels.at(channel).shown)
            continue;
        // A shown channel with no ring in the capture view, or no sample at or before the cursor,
        // still gets an entry, with no value.
        ReadoutValue value{m_channels.at(channel).name, std::nullopt};
        if (const SampleRing *ring = shownRing(channel))
            if (const int index = ring->lastAtOrBefore(timeMs); index >= 0)
                value.value = ring->at(index).value;
        values.push_back(value);
    }
    LblCursor->setText(CursorReadout(timeMs, values));
}

const SampleRing *ScopeWindow::shownRing(int channel) const
{
    // Every channel has a poll ring; in the capture view the channel's address is looked up among
    // the captured ones, and nullptr means the last capture did not read it.
    if (CbSource->currentIndex() == SourcePoll)
        return &m_pollRings[size_t(channel)];
    for (size_t i = 0; i < m_captureAddresses.size(); ++i)
        if (m_captureAddresses[i] == m_channels.at(channel).address)
            return &m_captureRings[i];
    return nullptr;
}

void ScopeWindow::redraw()
{
    // Takes and clears the pending-change flag, so changes made between ticks give one replot.
    bool changed = std::exchange(m_viewChanged, false);
    for (int channel = 0; channel < m_channels.count(); ++channel) {
        const SampleRing *ring = shownRing(channel);
        const size_t c = size_t(channel);
        // A graph is cleared when it is marked stale, or when its ring's appended() has fallen
        // below what was drawn, as after captureStarted hands in new rings; this happens even
        // while paused.
        if (m_stale[c] || (ring && ring->appended() < m_drawn[c])) {
            m_graphs[c]->data()->clear();
            m_drawn[c] = 0;
            m_stale[c] = false;
            changed = true;
        } else if (m_paused) {
            continue;
        }
        if (!ring || ring->appended() == m_drawn[c])
            continue;
        // Only samples appended since the last pass are added, or the whole ring when more came
        // than it holds: with size 100, drawn 950 and appended 960, fresh is 10 and filling starts
        // at index 90; with appended 1100 it starts at 0.
        const uint64_t fresh = ring->appended() - m_drawn[c];
        fillGraph(channel, *ring, fresh >= uint64_t(ring->size()) ? 0 : ring->size() - int(fresh));
        m_drawn[c] = ring->appended();
        changed = true;
    }
    if (!changed)
        return;
    // The poll view scrolls with its newest sample unless paused; the capture view keeps its fixed
    // axis.
    if (!m_paused && CbSource->currentIndex() == SourcePoll)
        followNewest();
    if (CheckAutoscale->isChecked())
        rescaleValues();
    ScopePlot->replot(QCustomPlot::rpQueuedReplot);
}

void ScopeWindow::fillGraph(int channel, const SampleRing &ring, int from)
{
    // Values are multiplied by the channel's scale as they go in, which is why a scale change
    // refills the graph; times go from ms to s.
    const double scale = m_channels.at(channel).scale;
    QVector<QCPGraphData> points;
    points.reserve(ring.size() - from);
    for (int i = from; i < ring.size(); ++i)
        points.append(QCPGraphData(ring.at(i).timeMs / 1000, double(ring.at(i).value) * scale));
    const QSharedPointer<QCPGraphDataContainer> data = m_graphs[size_t(channel)]->data();
    // The second argument tells the container that the points come sorted by key, so it need not
    // sort them.
    data->add(points, true);
    // What the ring has dropped leaves the chart too.
    data->removeBefore(ring.at(0).timeMs / 1000);
}

void ScopeWindow::followNewest()
{
    bool any = false;
    double newestMs = 0;
    // Finds the latest sample time among the shown channels' poll rings; hidden channels do not
    // move the axis.
    for (int channel = 0; channel < m_channels.count(); ++channel) {
        const SampleRing &ring = m_pollRings[size_t(channel)];
        if (m_channels.at(channel).shown && !ring.empty()) {
            newestMs = any ? std::max(newestMs, ring.newest().timeMs) : ring.newest().timeMs;
            any = true;
        }
    }
    if (!any)
        return;
    // The window keeps its current width, so a zoom stays: with a 10 s span and the newest sample
    // at 12.5 s, the axis becomes [2.5, 12.5]; until the newest passes the span, it stays at [0,
    // span].
    const double span = ScopePlot->xAxis->range().size();
    const double newest = newestMs / 1000;
    if (newest > span)
        ScopePlot->xAxis->setRange(newest - span, newest);
    else
        ScopePlot->xAxis->setRange(0, span);
}

void ScopeWindow::rescaleValues()
{
    QCPRange fit;
    bool found = false;
    for (QCPGraph *graph : m_graphs) {
        if (!graph->visible())
            continue;
        bool has = false;
        // Only each visible graph's values within the current time range count, so the fit follows
        // what is on screen.
        const QCPRange range = graph->getValueRange(has, QCP::sdBoth, ScopePlot->xAxis->range());
        if (!has)
            continue;
        if (found)
            fit.expand(range);
        else
            fit = range;
        found = true;
    }
    if (!found)
        return;
    // A margin so that a line at the extremes stays clear of the frame; a flat line gets a band.
    const double margin = fit.size() > 0 ? fit.size() * 0.05 : std::max(1.0, std::abs(fit.lower) * 0.05);
    // So 0 to 20 becomes -1 to 21; a flat line at 200 becomes 190 to 210, and one at 0 becomes -1
    // to 1.
    ScopePlot->yAxis->setRange(fit.lower - margin, fit.upper + margin);
}

void ScopeWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The flag makes the first tick replot, bringing the chart up to the samples taken while
    // hidden, since pollSample and captureSample fill the rings whether or not the timer runs.
    m_viewChanged = true;
    m_redrawTimer.start();
}

void ScopeWindow::hideEvent(QHideEvent *event)
{
    // Nothing is drawn while hidden; the rings are left as they are.
    m_redrawTimer.stop();
    QWidget::hideEvent(event);
}
