/*
 * A scope window draws register values against time from one of two sources, the status poll or a
 * capture, and exports them as CSV or PNG. Each channel in m_channels has a graph, a poll ring, a
 * drawn count and a stale flag at the same index, and addChannelRow is what keeps those vectors in
 * step. Samples only land in rings through pollSample or captureSample; the redraw timer copies
 * what is new into the graphs while the window is shown. A capture runs as captureOnSend
 * (optional), then captureStarted, then captureSample calls, then captureEnded, and captureStarted
 * must come first because it sizes the capture rings.
 */
#include "tools/ui/ScopeWindow.h"

#include "files/CheckedSave.h"
#include "widgets/SaveFileDialog.h"
#include "registers/RegisterText.h"
#include "tools/Capture.h"
#include "tools/ScopeCsv.h"
#include "tools/ui/ScopeCursorItems.h"
#include "tools/ScopeCursors.h"
#include "widgets/Application.h"
#include "widgets/KRVLMsgBox.h"
#include "widgets/WidgetBuilding.h"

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
#include <limits>
#include <utility>

namespace {

// The band of the step response's settling time, in % of the step.
constexpr double LeastStepBand = 0.1;
// Both bounds are used twice: for the band field's range and to accept a remembered band.
constexpr double MostStepBand = 50;

// The object name is set through Named, like every other control here.
QPushButton *button(const char *caption, const char *name)
{
    return Named(new QPushButton(QString::fromLatin1(caption)), name);
}

// A number field that keeps the program's "." whatever the desktop's locale.
QDoubleSpinBox *numberField(const char *name, double low, double high, int decimals)
{
    // The decimals set how many places the field shows and rounds to, so 1 turns 12.34 into 12.3.
    auto *field = Named(new QDoubleSpinBox, name);
    field->setLocale(QLocale::c());
    field->setRange(low, high);
    field->setDecimals(decimals);
    return field;
}

// The write flag is masked off first, so a write and a read of the same register get one name; an
// address not in Registers() shows as hex, e.g. 26 as "0x1A".
QString registerName(uint8_t addressByte)
{
    // Masking a value that has no write flag leaves it unchanged.
    const uint8_t address = uint8_t(addressByte & ~WriteFlag);
    for (const RegisterInfo &reg : Registers())
        if (reg.address == address)
            return QString::fromLatin1(reg.name);
    return QStringLiteral("0x") + QString::number(address, 16).toUpper();
}

// An empty optional is never within, so a setting that was never remembered leaves the field's
// default.
bool within(const std::optional<double> &value, double low, double high)
{
    return value && *value >= low && *value <= high;
}

} // namespace

// Channels come from the remembered settings; the capture length and band are taken only when they
// fit the fields' ranges.
ScopeWindow::ScopeWindow(QWidget *owner, const ScopeSettings &remembered)
    : QWidget(owner, Qt::Window)
    , m_channels(remembered.channels)
{
    setObjectName(QStringLiteral("ScopeWindow"));
    setWindowTitle(QStringLiteral("Scope"));
    setFont(ProgramFont());
    // Every address starts with no channel (-1), and addChannelRow fills in each one it adds;
    // pollSample and showStep read -1 as "not a channel".
    m_channelOf.fill(-1);
    // The controls must exist before the rows, which insert into ScopePlot and the table.
    buildControls();
    for (int channel = 0; channel < m_channels.count(); ++channel)
        addChannelRow(channel);
    refreshLegend();
    refreshStepChannels();
    if (within(remembered.captureSeconds, EditCaptureSeconds->minimum(), EditCaptureSeconds->maximum()))
        EditCaptureSeconds->setValue(*remembered.captureSeconds);
    if (within(remembered.stepBandPercent, LeastStepBand, MostStepBand))
        EditStepBand->setValue(*remembered.stepBandPercent);
    // The poll view opens on its span from 0; followNewest slides it once the newest sample passes
    // the right edge.
    ScopePlot->xAxis->setRange(0, PollSpanSeconds);
    // With no step yet, this only sets the hint text.
    showStep();
    resize(900, 720);

    // The division is in integers, so 30 redraws a second would give 33 ms.
    m_redrawTimer.setInterval(1000 / RedrawsPerSecond);
    connect(&m_redrawTimer, &QTimer::timeout, this, &ScopeWindow::redraw);
}

void ScopeWindow::buildControls()
{
    // Dragging and zooming change the axes, and the value fields follow them through
    // valueRangeChanged.
    ScopePlot = Named(new QCustomPlot, "ScopePlot");
    ScopePlot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    ScopePlot->setMouseTracking(true); // the cursor read-out follows the mouse without a button held
    ScopePlot->xAxis->setLabel(QStringLiteral("time (s)"));
    ScopePlot->yAxis2->setTickLabels(true);
    ScopePlot->legend->setVisible(true);
    ScopePlot->legend->setFont(font());
    ScopePlot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
    ScopePlot->setMinimumSize(300, 200);
    m_cursors = new ScopeCursorItems(ScopePlot);
    // One horizontal dotted line marks the value a step was sent to; showStep positions and shows
    // it.
    m_targetLine = new QCPItemStraightLine(ScopePlot);
    m_targetLine->setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DotLine));
    m_targetLine->setSelectable(false);
    m_targetLine->setVisible(false);
    LblCursor = Named(new QLabel(QStringLiteral(" ")), "LblCursor");
    LblCursor->setTextInteractionFlags(Qt::TextSelectableByMouse);
    CheckCursors = Named(new QCheckBox(QStringLiteral("Cursors")), "CheckCursors");
    CheckCursors->setToolTip(
        QStringLiteral("Two cursors to drag along the time axis, with the differences between them"));
    LblCursors = Named(new QLabel, "LblCursors");
    LblCursors->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LblCursors->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *cursorRow = new QHBoxLayout;
    cursorRow->addWidget(CheckCursors, 0, Qt::AlignTop);
    cursorRow->addWidget(LblCursors, 1);
    auto *chart = new QVBoxLayout;
    chart->addWidget(ScopePlot, 1);
    chart->addWidget(LblCursor);
    chart->addLayout(cursorRow);

    auto *columns = new QHBoxLayout(this);
    columns->addLayout(chart, 1);
    columns->addWidget(buildSidePanel());

    // Both value axes report range changes, so the Min/Max fields track drags, zooms and
    // autoscaling.
    connect(ScopePlot->yAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this,
            &ScopeWindow::valueRangeChanged);
    connect(ScopePlot->yAxis2, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this,
            &ScopeWindow::valueRangeChanged);
    connect(ScopePlot, &QCustomPlot::mouseMove, this, [this](QMouseEvent *event) {
        // The pixel position becomes seconds on the time axis, then ms, which the read-out takes.
        showCursor(ScopePlot->xAxis->pixelToCoord(event->position().x()) * 1000);
    });
    // Ticking or unticking shows or hides the cursors, then refreshes their figures or clears
    // them.
    connect(CheckCursors, &QCheckBox::toggled, this, [this](bool on) {
        m_cursors->setVisible(on);
        showCursorPair();
    });
    connect(m_cursors, &ScopeCursorItems::moved, this, &ScopeWindow::showCursorPair);
    // Fills the range fields from the axes' starting ranges.
    valueRangeChanged();
}

QWidget *ScopeWindow::buildSidePanel()
{
    // Four columns, indexed by ColumnName, ColumnColour, ColumnAxis and ColumnScale; the axis
    // column holds a combo widget and not an item.
    ScopeChannelList = Named(new QTableWidget(0, 4), "ScopeChannels");
    ScopeChannelList->setHorizontalHeaderLabels(
        {QStringLiteral("Channel"), QString(), QStringLiteral("Axis"), QStringLiteral("Scale")});
    ScopeChannelList->verticalHeader()->setVisible(false);
    ScopeChannelList->verticalHeader()->setDefaultSectionSize(ScopeChannelList->fontMetrics().height() + 8);
    QHeaderView *header = ScopeChannelList->horizontalHeader();
    header->setSectionResizeMode(ColumnName, QHeaderView::Stretch);
    header->setSectionResizeMode(ColumnColour, QHeaderView::Fixed);
    header->resizeSection(ColumnColour, 22);
    header->resizeSection(ColumnAxis, 56);
    header->resizeSection(ColumnScale, 56);
    ScopeChannelList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only the scale cell is editable; the name cell carries just a check box and the colour cell
    // opens a dialog.
    ScopeChannelList->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    CbAddChannel = Named(new QComboBox, "CbAddChannel");
    CbAddChannel->setMaxVisibleItems(20);
    BtnAddChannel = button("Add", "BtnAddChannel");

    CheckAutoscale = Named(new QCheckBox(QStringLiteral("Autoscale")), "CheckAutoscale");
    // While autoscale is on, the range fields stay disabled, and redraw fits the axes.
    CheckAutoscale->setChecked(true);
    EditRangeMin = numberField("EditRangeMin", -1e12, 1e12, 3);
    EditRangeMax = numberField("EditRangeMax", -1e12, 1e12, 3);
    EditRange2Min = numberField("EditRange2Min", -1e12, 1e12, 3);
    EditRange2Max = numberField("EditRange2Max", -1e12, 1e12, 3);
    // They start disabled because autoscale starts ticked.
    for (QDoubleSpinBox *field : {EditRangeMin, EditRangeMax, EditRange2Min, EditRange2Max})
        field->setEnabled(false);

    CbSource = Named(new QComboBox, "CbSource");
    // The order here gives the indexes SourcePoll and SourceCapture that the rest of the window
    // compares against.
    CbSource->addItems({QStringLiteral("Status poll"), QStringLiteral("Capture")});
    BtnPause = button("Pause", "BtnPause");

    // The longest capture the field allows is MaxCaptureMs in seconds.
    EditCaptureSeconds = numberField("EditCaptureSeconds", 0.1, MaxCaptureMs / 1000, 1);
    EditCaptureSeconds->setValue(5);
    BtnCapture = button("Capture", "BtnCapture");
    BtnStopCapture = button("Stop", "BtnStopCapture");
    // Stop is only enabled from captureStarted until captureEnded.
    BtnStopCapture->setEnabled(false);
    CheckCaptureOnSend = Named(new QCheckBox(QStringLiteral("Capture on Send")), "CheckCaptureOnSend");
    // Without it, captureOnSend unticks Capture on Send after one Send.
    CheckEverySend = Named(new QCheckBox(QStringLiteral("every Send")), "CheckEverySend");
    CheckEverySend->setToolTip(QStringLiteral("Capture on Send stays ticked after a Send"));
    LblCaptureState = Named(new QLabel, "LblCaptureState");

    CbStepChannel = Named(new QComboBox, "CbStepChannel");
    CbStepChannel->setMaxVisibleItems(20);
    EditStepBand = numberField("EditStepBand", LeastStepBand, MostStepBand, 1);
    EditStepBand->setValue(DefaultStepBandPercent);
    LblStepTarget = Named(new QLabel, "LblStepTarget");
    LblStepTarget->setWordWrap(true);
    LblStepFigures = Named(new QLabel, "LblStepFigures");
    LblStepFigures->setTextInteractionFlags(Qt::TextSelectableByMouse);

    BtnExportCsv = button("Export CSV...", "BtnExportCsv");
    BtnExportPng = button("Export PNG...", "BtnExportPng");

    auto *addRow = new QHBoxLayout;
    addRow->addWidget(CbAddChannel, 1);
    addRow->addWidget(BtnAddChannel);

    auto *valueAxes = Named(new QGroupBox(QStringLiteral(" Value axes ")), "GrpValueAxis");
    auto *valueGrid = new QGridLayout(valueAxes);
    valueGrid->addWidget(CheckAutoscale, 0, 0, 1, 3);
    valueGrid->addWidget(new QLabel(QStringLiteral("Min")), 1, 1);
    valueGrid->addWidget(new QLabel(QStringLiteral("Max")), 1, 2);
    valueGrid->addWidget(new QLabel(QStringLiteral("Left")), 2, 0);
    valueGrid->addWidget(EditRangeMin, 2, 1);
    valueGrid->addWidget(EditRangeMax, 2, 2);
    valueGrid->addWidget(new QLabel(QStringLiteral("Right")), 3, 0);
    valueGrid->addWidget(EditRange2Min, 3, 1);
    valueGrid->addWidget(EditRange2Max, 3, 2);
    valueGrid->setColumnStretch(1, 1);
    valueGrid->setColumnStretch(2, 1);

    auto *source = Named(new QGroupBox(QStringLiteral(" Source ")), "GrpSource");
    auto *sourceRow = new QHBoxLayout(source);
    sourceRow->addWidget(CbSource, 1);
    sourceRow->addWidget(BtnPause);

    auto *capture = Named(new QGroupBox(QStringLiteral(" Capture ")), "GrpCapture");
    auto *captureGrid = new QGridLayout(capture);
    captureGrid->addWidget(new QLabel(QStringLiteral("Length (s)")), 0, 0);
    captureGrid->addWidget(EditCaptureSeconds, 0, 1);
    captureGrid->addWidget(BtnCapture, 1, 0);
    captureGrid->addWidget(BtnStopCapture, 1, 1);
    captureGrid->addWidget(CheckCaptureOnSend, 2, 0);
    captureGrid->addWidget(CheckEverySend, 2, 1);
    captureGrid->addWidget(LblCaptureState, 3, 0, 1, 2);

    auto *step = Named(new QGroupBox(QStringLiteral(" Step response ")), "GrpStepResponse");
    auto *stepGrid = new QGridLayout(step);
    stepGrid->addWidget(new QLabel(QStringLiteral("Channel")), 0, 0);
    stepGrid->addWidget(CbStepChannel, 0, 1);
    stepGrid->addWidget(new QLabel(QStringLiteral("Band (\u00B1%)")), 1, 0);
    stepGrid->addWidget(EditStepBand, 1, 1);
    stepGrid->addWidget(LblStepTarget, 2, 0, 1, 2);
    stepGrid->addWidget(LblStepFigures, 3, 0, 1, 2);
    stepGrid->setColumnStretch(1, 1);

    auto *exportRow = new QHBoxLayout;
    exportRow->addWidget(BtnExportCsv);
    exportRow->addWidget(BtnExportPng);

    auto *side = new QVBoxLayout;
    side->addWidget(ScopeChannelList, 1);
    side->addLayout(addRow);
    side->addWidget(valueAxes);
    side->addWidget(source);
    side->addWidget(capture);
    side->addWidget(step);
    side->addLayout(exportRow);
    auto *sidePanel = new QWidget;
    sidePanel->setLayout(side);
    sidePanel->setFixedWidth(280);
    side->setContentsMargins(0, 0, 0, 0);

    connect(ScopeChannelList, &QTableWidget::cellChanged, this, &ScopeWindow::channelItemChanged);
    connect(ScopeChannelList, &QTableWidget::cellDoubleClicked, this, &ScopeWindow::channelCellDoubleClicked);
    ConnectHandler(BtnAddChannel, &QPushButton::clicked, this, &ScopeWindow::BtnAddChannelClick);
    connect(CheckAutoscale, &QCheckBox::toggled, this, &ScopeWindow::autoscaleToggled);
    for (QDoubleSpinBox *field : {EditRangeMin, EditRangeMax, EditRange2Min, EditRange2Max})
        connect(field, &QDoubleSpinBox::editingFinished, this, &ScopeWindow::rangeEdited);
    // A source change marks every graph stale, so the next redraw refills them from the other set
    // of rings.
    connect(CbSource, &QComboBox::currentIndexChanged, this, &ScopeWindow::sourceChanged);
    ConnectHandler(BtnPause, &QPushButton::clicked, this, &ScopeWindow::BtnPauseClick);
    ConnectHandler(BtnCapture, &QPushButton::clicked, this, &ScopeWindow::BtnCaptureClick);
    ConnectHandler(BtnStopCapture, &QPushButton::clicked, this, &ScopeWindow::BtnStopCaptureClick);
    // The step figures and the target line are worked out again when the channel or band changes.
    connect(CbStepChannel, &QComboBox::currentIndexChanged, this, &ScopeWindow::showStep);
    connect(EditStepBand, &QDoubleSpinBox::valueChanged, this, &ScopeWindow::showStep);
    ConnectHandler(BtnExportCsv, &QPushButton::clicked, this, &ScopeWindow::BtnExportCsvClick);
    ConnectHandler(BtnExportPng, &QPushButton::clicked, this, &ScopeWindow::BtnExportPngClick);
    return sidePanel;
}

// The channel must already be in m_channels at this index; the graph, the rings and the counters
// are appended so that their index matches.
void ScopeWindow::addChannelRow(int channel)
{
    const ScopeChannel &ch = m_channels.at(channel);
    QCPGraph *graph =
        ScopePlot->addGraph(ScopePlot->xAxis, ch.rightAxis ? ScopePlot->yAxis2 : ScopePlot->yAxis);
    graph->setName(ch.name);
    graph->setPen(QPen(QColor(QRgb(ch.rgb))));
    graph->setVisible(ch.shown);
    m_graphs.push_back(graph);
    m_pollRings.emplace_back();
    m_drawn.push_back(0);
    // Stale, so the first redraw fills the new graph from its ring.
    m_stale.push_back(true);
    // A later channel at the same address would take this slot over.
    m_channelOf[ch.address] = channel;

    // Filling the row fires cellChanged; the flag makes channelItemChanged ignore it until this
    // scope ends.
    const QScopedValueRollback<bool> updating(m_updatingList, true);
    ScopeChannelList->insertRow(channel);
    auto *name = new QTableWidgetItem(ch.name);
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
    auto *axis = new QComboBox;
    axis->addItems({QStringLiteral("left"), QStringLiteral("right")});
    axis->setCurrentIndex(ch.rightAxis ? 1 : 0);
    axis->setToolTip(QStringLiteral("The value axis the channel is drawn against"));
    // The row index is captured by value, which holds because rows are only ever appended here.
    connect(axis, &QComboBox::currentIndexChanged, this,
            [this, channel](int index) { axisChosen(channel, index == 1); });
    ScopeChannelList->setCellWidget(channel, ColumnAxis, axis);

    // The add list is rebuilt so that it offers only what m_channels still allows.
    CbAddChannel->clear();
    CbAddChannel->addItems(m_channels.addableNames());
}

void ScopeWindow::channelItemChanged(int row, int column)
{
    // Changes made by the code itself are ignored; only user edits go on.
    if (m_updatingList)
        return;
    // In the name column only the check state can change, since the text is not editable.
    if (column == ColumnName) {
        m_channels.setShown(row, ScopeChannelList->item(row, column)->checkState() == Qt::Checked);
        showChannel(row);
    } else if (column == ColumnScale) {
        const QString text = ScopeChannelList->item(row, column)->text();
        if (const std::optional<double> scale = ReadScaleFactor(text)) {
            m_channels.setScale(row, *scale);
            // The graph is rebuilt at the next redraw from its samples times the new scale.
            m_stale[size_t(row)] = true;
            showStep(); // the target line is drawn to the channel's scale
        }
        // A text that is no scale factor goes back to the factor in use.
        const QScopedValueRollback<bool> updating(m_updatingList, true);
        // The cell is always rewritten, so a valid entry also comes back in ScaleFactorText's own
        // form.
        ScopeChannelList->item(row, column)->setText(ScaleFactorText(m_channels.at(row).scale));
    }
}

void ScopeWindow::channelCellDoubleClicked(int row, int column)
{
    if (column != ColumnColour)
        return;
    // The dialog opens on the current colour and comes back invalid when cancelled.
    const QColor chosen = QColorDialog::getColor(QColor(QRgb(m_channels.at(row).rgb)), this,
                                                 QStringLiteral("Colour of %1").arg(m_channels.at(row).name),
                                                 QColorDialog::DontUseNativeDialog);
    if (!chosen.isValid())
        return;
    // QColor::rgb carries alpha in the top byte; only the red, green and blue bytes are stored.
    m_channels.setColour(row, chosen.rgb() & 0xFFFFFF);
    ScopeChannelList->item(row, column)->setBackground(chosen);
    m_graphs[size_t(row)]->setPen(QPen(chosen));
    // The flag makes the next redraw tick replot even when no sample is new.
    m_viewChanged = true;
}

QCPAxis *ScopeWindow::valueAxis(int channel) const
{
    return m_graphs[size_t(channel)]->valueAxis();
}

// The channel setting, the graph's axis and the legend change together; showStep moves the target
// line onto the axis now in use.
void ScopeWindow::axisChosen(int channel, bool right)
{
    m_channels.setRightAxis(channel, right);
    m_graphs[size_t(channel)]->setValueAxis(right ? ScopePlot->yAxis2 : ScopePlot->yAxis);
    refreshLegend();
    showStep();
    m_viewChanged = true;
}

// A hidden channel leaves the legend, the step list and the cursor figures.
void ScopeWindow::showChannel(int channel)
{
    m_graphs[size_t(channel)]->setVisible(m_channels.at(channel).shown);
    refreshLegend();
    refreshStepChannels();
    showCursorPair();
    m_viewChanged = true;
}

// The legend is rebuilt in channel order from the shown channels alone.
void ScopeWindow::refreshLegend()
{
    ScopePlot->legend->clearItems();
    bool right = false;
    for (int channel = 0; channel < m_channels.count(); ++channel) {
        if (!m_channels.at(channel).shown)
            continue;
        m_graphs[size_t(channel)]->addToLegend();
        right = right || m_channels.at(channel).rightAxis;
    }
    // The right axis shows only while a channel shown is drawn against it.
    ScopePlot->yAxis2->setVisible(right);
}

void ScopeWindow::BtnAddChannelClick()
{
    // add returns why a name was refused, or an empty text on success.
    if (const QString why = m_channels.add(CbAddChannel->currentText()); !why.isEmpty()) {
        ShowOkMessage(why);
        return;
    }
    // The new channel is the last one, so its row goes at the end.
    addChannelRow(m_channels.count() - 1);
    refreshLegend();
    refreshStepChannels();
    m_viewChanged = true;
}

// A capture reads the shown channels, so an unticked channel is never captured.
std::vector<uint8_t> ScopeWindow::captureAddresses() const
{
    return m_channels.shownAddresses();
}

double ScopeWindow::captureLengthMs() const
{
    return EditCaptureSeconds->value() * 1000;
}

// Returns whether this Send starts a capture; when it does, the register and value are kept for
// captureStarted.
bool ScopeWindow::captureOnSend(uint8_t addressByte, int32_t value)
{
    if (!CheckCaptureOnSend->isChecked())
        return false;
    // A one-off request disarms itself here unless "every Send" is ticked.
    if (!CheckEverySend->isChecked())
        CheckCaptureOnSend->setChecked(false);
    m_pendingStep = SentStep{addressByte, value};
    return true;
}

// A sample for an address with no channel is dropped.
void ScopeWindow::pollSample(uint8_t address, uint32_t word)
{
    const int channel = m_channelOf[address & 0x7F];
    if (channel < 0)
        return;
    // The clock starts at the first polled sample, so poll times are ms since then.
    if (!m_pollClock.isValid())
        m_pollClock.start();
    m_pollRings[size_t(channel)].append(double(m_pollClock.nsecsElapsed()) / 1e6,
                                        RegisterNumber(RegisterAt(address), word));
}

// The capture's addresses are snapshotted now, and its rings are laid out in the same order, so
// captureSample's index follows this list and not the channel rows.
void ScopeWindow::captureStarted()
{
    m_captureAddresses = captureAddresses();
    // The rings are replaced here, which redraw notices because a new ring's count drops below
    // what was drawn.
    m_captureRings.assign(m_captureAddresses.size(), SampleRing());
    m_captureMs = captureLengthMs();
    // The pending step is used once: a capture that no Send started has no step.
    m_step = std::exchange(m_pendingStep, std::nullopt);
    if (m_step)
        if (const std::optional<uint8_t> response = StepChannelFor(uint8_t(m_step->addressByte & ~WriteFlag)))
            if (const int index = CbStepChannel->findData(*response); index >= 0)
                CbStepChannel->setCurrentIndex(index);
    BtnCapture->setEnabled(false);
    BtnStopCapture->setEnabled(true);
    LblCaptureState->setText(QStringLiteral("Capturing..."));
    // setCurrentIndex emits no change when the index is already Capture, so sourceChanged is then
    // called directly.
    if (CbSource->currentIndex() == SourceCapture)
        sourceChanged();
    else
        CbSource->setCurrentIndex(SourceCapture);
}

void ScopeWindow::captureSample(int channel, double timeMs, int64_t value)
{
    // An index outside the snapshot taken at captureStarted is dropped.
    if (channel >= 0 && channel < int(m_captureRings.size()))
        m_captureRings[size_t(channel)].append(timeMs, value);
}

void ScopeWindow::captureEnded(bool ok)
{
    BtnCapture->setEnabled(true);
    BtnStopCapture->setEnabled(false);
    // The count sums every ring's appended samples, including any a ring has since dropped.
    uint64_t samples = 0;
    for (const SampleRing &ring : m_captureRings)
        samples += ring.appended();
    LblCaptureState->setText(ok ? QStringLiteral("%1 samples captured").arg(samples)
                                : QStringLiteral("Capture failed after %1 samples").arg(samples));
    showStep();
    m_viewChanged = true;
}

// Signals are blocked while refilling, so the clear and the adds do not run showStep for each
// change.
void ScopeWindow::refreshStepChannels()
{
    // The shown channels, the ones a capture reads; the choice stays where it still is one.
    const QVariant chosen = CbStepChannel->currentData();
    const QSignalBlocker quiet(CbStepChannel);
    CbStepChannel->clear();
    for (int channel = 0; channel < m_channels.count(); ++channel)
        if (m_channels.at(channel).shown)
            CbStepChannel->addItem(m_channels.at(channel).name, m_channels.at(channel).address);
    // When the former choice is gone, findData gives -1 and the first entry is taken; with no
    // shown channel the list is empty and its index stays below 0, which stepFigures and showStep
    // test.
    CbStepChannel->setCurrentIndex(std::max(0, CbStepChannel->findData(chosen)));
}

// There are figures only for a capture started by a write, with a step channel chosen and that
// channel captured; the step is taken from 0 to the value sent, within the band.
std::optional<StepFigures> ScopeWindow::stepFigures() const
{
    if (!m_step || !(m_step->addressByte & WriteFlag) || CbStepChannel->currentIndex() < 0)
        return std::nullopt;
    const SampleRing *ring = captureRing(uint8_t(CbStepChannel->currentData().toUInt()));
    if (!ring)
        return std::nullopt;
    return StepResponse(StepPoints(*ring), 0, m_step->value, EditStepBand->value());
}

// The label, the figures and the target line are built again from nothing, so a stale line never
// stays up.
void ScopeWindow::showStep()
{
    m_targetLine->setVisible(false);
    LblStepFigures->clear();
    if (!m_step) {
        LblStepTarget->setText(
            QStringLiteral("Tick Capture on Send, then Send a value: the capture shows its step."));
    } else if (!(m_step->addressByte & WriteFlag)) {
        LblStepTarget->setText(
            QStringLiteral("The Send read %1: no step.").arg(registerName(m_step->addressByte)));
    } else {
        LblStepTarget->setText(
            QStringLiteral("%1 = %2 sent at 0 s").arg(registerName(m_step->addressByte)).arg(m_step->value));
        const int channel =
            CbStepChannel->currentIndex() < 0 ? -1 : m_channelOf[CbStepChannel->currentData().toUInt() & 0x7F];
        const SampleRing *ring = channel < 0 ? nullptr : captureRing(m_channels.at(channel).address);
        const std::optional<StepFigures> figures = stepFigures();
        // Figures need a captured ring, so a channel missing from the capture is reported first.
        if (channel >= 0 && !ring)
            LblStepFigures->setText(QStringLiteral("%1 was not captured.").arg(m_channels.at(channel).name));
        else if (figures)
            LblStepFigures->setText(
                StepFiguresLines(*figures, EditStepBand->value()).join(QLatin1Char('\n')));
        else if (ring && !ring->empty())
            LblStepFigures->setText(QStringLiteral("No step: the channel starts at the value sent."));
        if (figures) {
            // The value sent, as the channel is drawn.
            const double value = double(m_step->value) * m_channels.at(channel).scale;
            // The line follows the channel's current value axis, left or right, so a scale or axis
            // change keeps it on the channel's curve.
            for (QCPItemPosition *point : {m_targetLine->point1, m_targetLine->point2})
                point->setAxes(ScopePlot->xAxis, valueAxis(channel));
            // A straight line through (0, v) and (1, v) spans the whole chart horizontally at v.
            m_targetLine->point1->setCoords(0, value);
            m_targetLine->point2->setCoords(1, value);
            // The target belongs to the capture's time base, so it is hidden while the poll is
            // shown.
            m_targetLine->setVisible(CbSource->currentIndex() == SourceCapture);
        }
    }
    ScopePlot->replot(QCustomPlot::rpQueuedReplot);
}

// Every graph is rebuilt from the rings of the newly chosen source at the next redraw.
void ScopeWindow::sourceChanged()
{
    std::fill(m_stale.begin(), m_stale.end(), true);
    if (CbSource->currentIndex() == SourceCapture)
        setCaptureRange();
    showStep();
    showCursorPair();
    m_viewChanged = true;
}

void ScopeWindow::setCaptureRange()
{
    // The last capture's length is used if one was started; before that, the length in the field.
    ScopePlot->xAxis->setRange(0, (m_captureMs > 0 ? m_captureMs : captureLengthMs()) / 1000);
}

// Pausing stops new samples from being drawn, but redraw still rebuilds stale graphs.
void ScopeWindow::BtnPauseClick()
{
    m_paused = !m_paused;
    BtnPause->setText(m_paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
}

void ScopeWindow::BtnCaptureClick()
{
    // The capture reads shown channels only, so with none it is refused here before the request
    // goes out.
    if (captureAddresses().empty()) {
        ShowOkMessage(QStringLiteral("No channel is shown: tick the channels to capture."));
        return;
    }
    emit captureRequested();
}

void ScopeWindow::BtnStopCaptureClick()
{
    emit stopRequested();
}

// Only shown channels that have a ring in the current source become columns, and the notes record
// the source and any step figures.
QByteArray ScopeWindow::csv() const
{
    std::vector<CsvColumn> columns;
    for (int channel = 0; channel < m_channels.count(); ++channel)
        if (const SampleRing *ring = shownRing(channel); ring && m_channels.at(channel).shown)
            columns.push_back({m_channels.at(channel).name, ring});
    QStringList notes;
    // The step note quotes LblStepTarget, which showStep has already filled.
    if (CbSource->currentIndex() == SourcePoll)
        notes << QStringLiteral("source: status poll");
    else if (m_step)
        notes << QStringLiteral("source: capture on Send, %1").arg(LblStepTarget->text());
    else
        notes << QStringLiteral("source: capture");
    notes << ScopeCsvAlignmentNote();
    if (CbSource->currentIndex() == SourceCapture)
        if (const std::optional<StepFigures> figures = stepFigures())
            notes << QStringLiteral("step response of %1: %2")
                         .arg(CbStepChannel->currentText(),
                              StepFiguresLines(*figures, EditStepBand->value()).join(QStringLiteral("; ")));
    return ScopeCsv(columns, notes);
}

ScopeSettings ScopeWindow::settings() const
{
    return {m_channels.settings(), EditCaptureSeconds->value(), EditStepBand->value()};
}

// The dialog starts in m_folder; an empty path means it was cancelled.
void ScopeWindow::BtnExportCsvClick()
{
    const QString path = SaveFileDialog::askPath(this, m_folder, QStringLiteral("Export CSV"),
                                                 QStringLiteral("CSV files (*.csv);;All files (*)"),
                                                 QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    try {
        // Errors from SaveWholeFile arrive as exceptions and are shown as a message, so a failed
        // export leaves the window open.
        SaveWholeFile(path, csv());
    } catch (const std::exception &e) {
        ShowOkMessage(QString::fromUtf8(e.what()));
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
    // Encoding fails without an exception, so that case gets its own message naming the path.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        ShowOkMessage(QStringLiteral("%1 could not be written.").arg(QDir::toNativeSeparators(path)));
        return;
    }
    try {
        SaveWholeFile(path, png);
    } catch (const std::exception &e) {
        ShowOkMessage(QString::fromUtf8(e.what()));
    }
}

// Turning autoscale off keeps the axes where they are; the fields then let the user change them.
void ScopeWindow::autoscaleToggled(bool on)
{
    for (QDoubleSpinBox *field : {EditRangeMin, EditRangeMax, EditRange2Min, EditRange2Max})
        field->setEnabled(!on);
    m_viewChanged = true;
}

void ScopeWindow::rangeEdited()
{
    // A range is applied only when low is below high, so e.g. Min 5 and Max 5 are refused.
    const auto apply = [](QCPAxis *axis, const QDoubleSpinBox *low, const QDoubleSpinBox *high) {
        if (low->value() < high->value())
            axis->setRange(low->value(), high->value());
    };
    apply(ScopePlot->yAxis, EditRangeMin, EditRangeMax);
    apply(ScopePlot->yAxis2, EditRange2Min, EditRange2Max);
    valueRangeChanged(); // the fields show the ranges in use, a refused one again
    ScopePlot->replot(QCustomPlot::rpQueuedReplot);
}

// The fields show each axis's range with their signals blocked, so writing them triggers nothing
// in turn.
void ScopeWindow::valueRangeChanged()
{
    const auto show = [](const QCPAxis *axis, QDoubleSpinBox *low, QDoubleSpinBox *high) {
        const QSignalBlocker quietLow(low);
        const QSignalBlocker quietHigh(high);
        low->setValue(axis->range().lower);
        high->setValue(axis->range().upper);
    };
    show(ScopePlot->yAxis, EditRangeMin, EditRangeMax);
    show(ScopePlot->yAxis2, EditRange2Min, EditRange2Max);
}

// Each shown channel gets a value at the time under the mouse, or none when the current source has
// no ring for it.
void ScopeWindow::showCursor(double timeMs)
{
    std::vector<ReadoutValue> values;
    for (int channel = 0; channel < m_channels.count(); ++channel) {
        if (!m_channels.at(channel).shown)
            continue;
        const SampleRing *ring = shownRing(channel);
        values.push_back({m_channels.at(channel).name, ring ? ValueAt(*ring, timeMs) : std::nullopt});
    }
    LblCursor->setText(CursorReadout(timeMs, values));
}

// The cursor figures are cleared while the cursors are hidden, and are otherwise worked out for
// the shown channels between times t1 and t2.
void ScopeWindow::showCursorPair()
{
    if (!m_cursors->visible()) {
        LblCursors->clear();
        return;
    }
    std::vector<CursorChannel> shown;
    for (int channel = 0; channel < m_channels.count(); ++channel)
        if (m_channels.at(channel).shown)
            shown.push_back({m_channels.at(channel).name, shownRing(channel)});
    const std::array<double, 2> &times = m_cursors->timesMs();
    LblCursors->setText(CursorPairLines(times[0], times[1], CursorPairValues(times[0], times[1], shown))
                            .join(QLatin1Char('\n')));
}

// The search is linear over the capture's addresses and returns null for an address that was not
// captured.
const SampleRing *ScopeWindow::captureRing(uint8_t address) const
{
    for (size_t i = 0; i < m_captureAddresses.size(); ++i)
        if (m_captureAddresses[i] == address)
            return &m_captureRings[i];
    return nullptr;
}

// The poll source has a ring for every channel, indexed by row; the capture source only for
// addresses in the last capture.
const SampleRing *ScopeWindow::shownRing(int channel) const
{
    if (CbSource->currentIndex() == SourcePoll)
        return &m_pollRings[size_t(channel)];
    return captureRing(m_channels.at(channel).address);
}

// Runs on the timer and draws only what is new since the last tick; the axes move and the chart
// replots only when something changed.
void ScopeWindow::redraw()
{
    // The flag is read and reset at once, so a request made during this tick waits for the next
    // one.
    bool changed = std::exchange(m_viewChanged, false);
    for (int channel = 0; channel < m_channels.count(); ++channel) {
        const SampleRing *ring = shownRing(channel);
        const size_t c = size_t(channel);
        // A ring whose count is below what was drawn has been replaced, so the graph starts over.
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
        // For example, a ring of 100 samples with 250 appended and 230 drawn gives 20 fresh
        // samples and starts at index 80; with 150 fresh, it starts at 0.
        const uint64_t fresh = ring->appended() - m_drawn[c];
        fillGraph(channel, *ring, fresh >= uint64_t(ring->size()) ? 0 : ring->size() - int(fresh));
        m_drawn[c] = ring->appended();
        changed = true;
    }
    if (!changed)
        return;
    // Only the poll view slides to the newest sample; a capture keeps its fixed range.
    if (!m_paused && CbSource->currentIndex() == SourcePoll)
        followNewest();
    if (CheckAutoscale->isChecked())
        rescaleValues();
    // New samples change the values between the cursors, so the figures are refreshed.
    showCursorPair();
    ScopePlot->replot(QCustomPlot::rpQueuedReplot);
}

// Appends the ring's samples from index from onward, in seconds and times the channel's scale,
// then trims the graph to the ring's oldest sample.
void ScopeWindow::fillGraph(int channel, const SampleRing &ring, int from)
{
    const double scale = m_channels.at(channel).scale;
    QVector<QCPGraphData> points;
    points.reserve(ring.size() - from + 1);
    for (int i = from; i < ring.size(); ++i) {
        const ScopeSample &sample = ring.at(i);
        // A point without a value breaks the line where the poll stood still.
        if (i > 0 && !SamplesJoined(ring.at(i - 1).timeMs, sample.timeMs))
            points.append(QCPGraphData((ring.at(i - 1).timeMs + sample.timeMs) / 2000,
                                       std::numeric_limits<double>::quiet_NaN()));
        points.append(QCPGraphData(sample.timeMs / 1000, double(sample.value) * scale));
    }
    const QSharedPointer<QCPGraphDataContainer> data = m_graphs[size_t(channel)]->data();
    // The points go in sorted by time, which the true flag tells the container.
    data->add(points, true);
    // What the ring has dropped leaves the chart too.
    data->removeBefore(ring.at(0).timeMs / 1000);
}

// Keeps the current span and moves it so that the newest shown poll sample is at the right edge,
// e.g. a 10 s span and a newest sample at 25 s give 15 to 25 s.
void ScopeWindow::followNewest()
{
    bool any = false;
    double newestMs = 0;
    for (int channel = 0; channel < m_channels.count(); ++channel) {
        const SampleRing &ring = m_pollRings[size_t(channel)];
        if (m_channels.at(channel).shown && !ring.empty()) {
            newestMs = any ? std::max(newestMs, ring.newest().timeMs) : ring.newest().timeMs;
            any = true;
        }
    }
    if (!any)
        return;
    const double span = ScopePlot->xAxis->range().size();
    const double newest = newestMs / 1000;
    // Until the newest sample passes the span, the view stays at 0 to span.
    if (newest > span)
        ScopePlot->xAxis->setRange(newest - span, newest);
    else
        ScopePlot->xAxis->setRange(0, span);
}

// Each value axis is fitted to the visible graphs drawn against it, over the time in view only; an
// axis with no such data keeps its range.
void ScopeWindow::rescaleValues()
{
    for (QCPAxis *axis : {ScopePlot->yAxis, ScopePlot->yAxis2}) {
        QCPRange fit;
        bool found = false;
        for (QCPGraph *graph : m_graphs) {
            if (!graph->visible() || graph->valueAxis() != axis)
                continue;
            bool has = false;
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
            continue;
        // A margin so that a line at the extremes stays clear of the frame; a flat line gets a band.
        const double margin = fit.size() > 0 ? fit.size() * 0.05 : std::max(1.0, std::abs(fit.lower) * 0.05);
        axis->setRange(fit.lower - margin, fit.upper + margin);
    }
}

// The timer runs only while the window shows; the flag makes the first tick replot.
void ScopeWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_viewChanged = true;
    m_redrawTimer.start();
}

void ScopeWindow::hideEvent(QHideEvent *event)
{
    m_redrawTimer.stop();
    QWidget::hideEvent(event);
}
