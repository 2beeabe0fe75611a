#include "app/Eval836Main.h"

#include "calc/ui/Eval836Calculate.h"
#include "link/BoardLink.h"
#include "link/Comm32.h"
#include "link/PortDiscovery.h"
#include "link/DeviceWatch.h"
#include "link/PortNames.h"
#include "link/PortSelection.h"
#include "ram/ui/RamPage.h"
#include "ram/RamTransfer.h"
#include "registers/PollDecoders.h"
#include "registers/ui/RegisterPage.h"
#include "registers/StatusPoll.h"
#include "tools/Capture.h"
#include "tools/LinkLog.h"
#include "tools/ui/LinkLogWindow.h"
#include "tools/ui/ProfileWindow.h"
#include "tools/ui/ScopeWindow.h"
#include "tools/SessionFacts.h"
#include "widgets/Application.h"
#include "widgets/KRVLMsgBox.h"
#include "widgets/LedLittle.h"
#include "text/NumberFormat.h"
#include "widgets/PortComboBox.h"
#include "settings/RememberedSettings.h"
#include "widgets/WindowPlacement.h"
#include "widgets/WidgetBuilding.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <exception>
#include <utility>

namespace {

const char *const kPageNames[MainPageCount] = {"TabRampGen", "TabEncoder", "TabPID",       "TabStepDir",
                                               "TabRefSwitch", "TabSequencer", "TabInterrupt", "TabRAM"};
const char *const kPageCaptions[MainPageCount] = {
    "Ramp Generator", "Encoder", "PID", "Step/Direction", "Reference Switches", "Sequencer", "Interrupt",
    "RAM (Sine Wave)"};

// Tabs with less space around their captions, so that all eight pages fit in one row.
class CompactTabStyle : public QProxyStyle {
public:
    explicit CompactTabStyle(QObject *owner)
    {
        setParent(owner);
    }
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_TabBarTabHSpace)
            return 8;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

const QString CommunicationError = QStringLiteral("Communication error!");
const QString CalculatedTableRefusedText =
    QStringLiteral("The RAM table cannot take the calculated values while data is exchanged with the board.\r"
                   "Click Calculate or Evaluate again when the exchange has ended.");
} // namespace

// Begins a link operation when made and ends it when it goes out of scope, whichever way that
// happens: with the outcome it was given, as failed when given none, or as interrupted while an
// exception passes through.
class TFormEval836Main::LinkOperation {
public:
    explicit LinkOperation(TFormEval836Main &form)
        : m_form(form)
        , m_running(form.beginLinkOperation())
    {
    }
    ~LinkOperation()
    {
        if (!m_running)
            return;
        if (std::uncaught_exceptions() > m_exceptions)
            m_form.endLinkOperation(LinkOperationEnd::Interrupted);
        else
            m_form.endLinkOperation(m_succeeded ? LinkOperationEnd::Succeeded : LinkOperationEnd::Failed);
    }
    LinkOperation(const LinkOperation &) = delete;
    LinkOperation &operator=(const LinkOperation &) = delete;

    // False when another operation runs: this one never began, and ends nothing.
    bool running() const { return m_running; }
    void setSucceeded(bool succeeded) { m_succeeded = succeeded; }

private:
    TFormEval836Main &m_form;
    const int m_exceptions = std::uncaught_exceptions();
    const bool m_running;
    bool m_succeeded = false;
};

TFormEval836Main::TFormEval836Main(BytePort *port, const MillisecondClock *clock, PortDiscoverer discoverPorts,
                                   QWidget *parent)
    : QWidget(parent)
    , m_port(port ? port : new Comm32(this))
    , m_ownClock(clock ? nullptr : std::make_unique<SteadyMillisecondClock>())
    , m_link(new BoardLink(*m_port, clock ? *clock : *m_ownClock, this))
    , m_poll(new StatusPoll(*m_link, this))
{
    buildOutline();
    FormCreate(discoverPorts);
}

TFormEval836Main::~TFormEval836Main()
{
    m_link->abortOperation();
    m_link->setTap(nullptr); // the log goes before the link
    m_port->close();
}

template <typename T>
T *TFormEval836Main::control(const char *name) const
{
    // Looked up once: the poll shows a value through these every few milliseconds.
    QWidget *&widget = m_controls[name];
    if (!widget)
        widget = findChild<QWidget *>(QString::fromLatin1(name));
    Q_ASSERT_X(qobject_cast<T *>(widget), "TFormEval836Main", name);
    return static_cast<T *>(widget);
}

void TFormEval836Main::buildOutline()
{
    setObjectName(QStringLiteral("FormEval836Main"));
    setWindowTitle(QStringLiteral("KRV836 Evaluation Kit V1.05"));
    setFont(ProgramFont());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    resize(ClientWidth, ClientHeight);
    SetApplicationMainWindow(this);

    GrpInterface = Placed(new QGroupBox(QStringLiteral(" Interface "), this), "GrpInterface", 8, 8, 417, 89);
    auto *ports = new PortComboBox(GrpInterface);
    CbComPort = Placed(ports, "CbComPort", 97, 24, 224, 21);
    connect(ports, &PortComboBox::aboutToShowPopup, this, [this] { RunHandler([this] { refreshPorts(); }); });
    BtnOpen = Placed(new QPushButton(QStringLiteral("&Open"), GrpInterface), "BtnOpen", 16, 22, 75, 25);
    BtnClose = Placed(new QPushButton(QStringLiteral("&Close"), GrpInterface), "BtnClose", 327, 22, 75, 25);
    BtnClose->setEnabled(false);
    StaticConnection = Placed(SunkenLabel(GrpInterface), "StaticConnection", 16, 60, 386, 17);

    GrpRegisters =
        Placed(new QGroupBox(QStringLiteral(" KRV836 Registers "), this), "GrpRegisters", 8, 103, 641, 530);
    PageControl = Placed(new QTabWidget(GrpRegisters), "PageControl", 16, 16, 609, 433);
    PageControl->tabBar()->setStyle(new CompactTabStyle(PageControl));
    for (int i = 0; i < MainPageCount; ++i) {
        if (i < RegisterPageCount) {
            RegisterPages[i] = new RegisterPage(RegisterPageLayoutOf(RegisterPageId(i)));
            connect(RegisterPages[i], &RegisterPage::addressSelected, this, &TFormEval836Main::showPendingAddress);
            connect(RegisterPages[i], &RegisterPage::valueComposed, this, &TFormEval836Main::showPendingValue);
            Tabs[i] = RegisterPages[i];
        } else {
            TabRAMPage = new RamPage;
            Tabs[i] = TabRAMPage;
        }
        Tabs[i]->setObjectName(QString::fromLatin1(kPageNames[i]));
        PageControl->addTab(Tabs[i], QString::fromLatin1(kPageCaptions[i]));
    }
    // The page stored with the window's layout is the RAM page; start-up switches to the first one.
    PageControl->setCurrentIndex(PageRAM);
    connect(PageControl, &QTabWidget::currentChanged, this,
            [this] { RunHandler([this] { PageControlChange(); }); });

    GrpSPI = Placed(new QGroupBox(QStringLiteral(" SPI Telegramme "), GrpRegisters), "GrpSPI", 364, 455, 261, 66);
    QFont telegramFont = font();
    telegramFont.setPixelSize(16);
    for (int i = 0; i < int(StaticSPI.size()); ++i) {
        const QByteArray name = "StaticSPI" + QByteArray::number(i);
        StaticSPI[i] = Placed(SunkenLabel(GrpSPI), name.constData(), 16 + 28 * i, 24, 22, 23);
        StaticSPI[i]->setFont(telegramFont);
        StaticSPI[i]->setAlignment(Qt::AlignCenter);
        StaticSPI[i]->setText(QStringLiteral("88"));
    }
    BtnSend = Placed(new QPushButton(QStringLiteral("&Send"), GrpSPI), "BtnSend", 172, 24, 75, 25);
    BtnSend->setEnabled(false);

    GrpTools = Placed(new QGroupBox(QStringLiteral(" Tools "), this), "GrpTools", 433, 8, 216, 89);
    BtnScope = Placed(new QPushButton(QStringLiteral("Sco&pe..."), GrpTools), "BtnScope", 16, 22, 88, 25);
    BtnLinkLog = Placed(new QPushButton(QStringLiteral("Link lo&g..."), GrpTools), "BtnLinkLog", 112, 22, 88, 25);
    BtnProfile = Placed(new QPushButton(QStringLiteral("Profile…"), GrpTools), "BtnProfile", 16, 55, 88, 25);

    TimerActions = new QTimer(this);
    TimerActions->setObjectName(QStringLiteral("TimerActions"));
    TimerActions->setTimerType(Qt::PreciseTimer);
    TimerActions->setInterval(5);
}

void TFormEval836Main::FormCreate(const PortDiscoverer &discoverPorts)
{
    removeSizeAndMaximize();
    FixNumberFormat();
    setLocale(ProgramNumberLocale()); // controls built before the format was fixed follow it too
    wirePollTable();
    m_discoverPorts = discoverPorts;
    listPorts(discoverPorts ? discoverPorts() : QStringList());
    showPageSilently(PageRampGen);
    RegisterPages[PageRampGen]->Select(); // its first register and telegram
    bindLinkControls();
    centreOnDesktop();
}

void TFormEval836Main::wirePollTable()
{
    for (int i = 0; i < StatusPoll::EntryCount; ++i)
        if (const char *name = m_poll->entry(i).Display)
            m_pollDisplays[i] = control<QLabel>(name);
    connect(m_poll, &StatusPoll::entryRead, this, &TFormEval836Main::showPolledValue);
    connect(m_poll, &StatusPoll::communicationError, this,
            [this] { StaticConnection->setText(CommunicationError); });
}

void TFormEval836Main::listPorts(const QStringList &ports)
{
    CbComPort->addItems(ports);
    CbComPort->setCurrentIndex(PreselectedPort(ports)); // the board's port
}

void TFormEval836Main::bindLinkControls()
{
    m_checkEncStatus = control<QPushButton>("BtnCheckEncStatus");
    m_checkSwitchStatus = control<QPushButton>("BtnCheckSwitchStatus");
    m_continuousCheck = control<QCheckBox>("CheckSwitchStatusContinous");

    ConnectHandler(BtnOpen, &QPushButton::clicked, this, &TFormEval836Main::BtnOpenClick);
    ConnectHandler(BtnClose, &QPushButton::clicked, this, &TFormEval836Main::BtnCloseClick);
    ConnectHandler(BtnSend, &QPushButton::clicked, this, &TFormEval836Main::BtnSendClick);
    ConnectHandler(TabRAMPage->BtnRAMRead, &QPushButton::clicked, this, &TFormEval836Main::BtnRAMReadClick);
    ConnectHandler(TabRAMPage->BtnRAMWrite, &QPushButton::clicked, this, &TFormEval836Main::BtnRAMWriteClick);
    ConnectHandler(TabRAMPage->BtnRAMCalculate, &QPushButton::clicked, this,
                   &TFormEval836Main::BtnRAMCalculateClick);
    ConnectHandler(BtnScope, &QPushButton::clicked, this, &TFormEval836Main::BtnScopeClick);
    ConnectHandler(BtnLinkLog, &QPushButton::clicked, this, &TFormEval836Main::BtnLinkLogClick);
    ConnectHandler(BtnProfile, &QPushButton::clicked, this, &TFormEval836Main::BtnProfileClick);
    ConnectHandler(TimerActions, &QTimer::timeout, m_poll, &StatusPoll::TimerActionsTimer);
    ConnectHandler(m_checkEncStatus, &QPushButton::clicked, m_poll, &StatusPoll::BtnCheckEncStatusClick);
    ConnectHandler(m_checkSwitchStatus, &QPushButton::clicked, m_poll, &StatusPoll::BtnCheckSwitchStatusClick);
    connect(m_continuousCheck, &QCheckBox::toggled, m_poll, &StatusPoll::CheckSwitchStatusContinousClick);
    connect(m_port, &BytePort::deviceLost, this, [this] { RunHandler([this] { portLost(); }); });
    // Raised from inside a send; the port is closed once that send has returned.
    connect(m_link, &BoardLink::outputStalled, this, [this] { RunHandler([this] { portLost(); }); },
            Qt::QueuedConnection);
}

void TFormEval836Main::showPolledValue(int entry, uint32_t word)
{
    const PollEntry &e = m_poll->entry(entry);
    if (m_scope)
        m_scope->pollSample(e.Address, word);
    if (QLabel *display = m_pollDisplays[entry]) {
        display->setText(PollDecimalText(word, e.SignBit));
        return;
    }
    switch (e.Decoder) {
    case PollDecoder::ModeBits:
        control<QLabel>("StaticMode")->setText(ModeBitsText(word));
        break;
    case PollDecoder::StatusLeds:
        setLeds(LedNamesOf(Reg::STATUS), BitLeds(word, Bits::Status));
        break;
    case PollDecoder::SwitchMode:
        control<QLabel>("StaticSwitchMode")->setText(SwitchModeText(word));
        break;
    case PollDecoder::SwitchStatusLeds:
        setLeds(LedNamesOf(Reg::SWITCH_STATUS), BitLeds(word, Bits::SwitchStatus));
        break;
    case PollDecoder::SequencerMode: {
        const SequencerModeView view = SequencerMode(word);
        control<TODLedLittle>("LedSeqMode")->setLedColor(view.stopLed);
        control<QLabel>("StaticSeqMode")->setText(view.divider);
        break;
    }
    case PollDecoder::DriverStatusLeds:
        setLeds(LedNamesOf(Reg::DRIVER_STATUS_FLAGS), BitLeds(word, Bits::DriverStatus));
        break;
    case PollDecoder::ChipVersion:
        StaticConnection->setText(ChipVersionText(word));
        break;
    case PollDecoder::InterruptFlags:
        control<QLabel>("StaticInterruptFlags")->setText(InterruptFlagsText(word));
        break;
    case PollDecoder::None:
        break;
    }
}

void TFormEval836Main::setLeds(std::span<const char *const> names, const QList<TLedLittleColor> &colours)
{
    for (size_t i = 0; i < names.size(); ++i)
        control<TODLedLittle>(names[i])->setLedColor(colours[qsizetype(i)]);
}

void TFormEval836Main::BtnOpenClick()
{
    const QString device = DeviceOfListedPort(CbComPort->currentText());
    if (!m_port->open(device)) {
        QString message = CouldNotOpenPortText(device);
        if (const auto *serial = qobject_cast<const Comm32 *>(m_port))
            message += QLatin1Char('\r') + PortOpenFailureText(serial->lastOpenFailure());
        ShowOkMessage(message);
        return;
    }
    m_lostItem.clear();
    if (m_remembered)
        m_remembered->setLastPort(PortOfListedItem(CbComPort->currentText()));
    BtnOpen->setEnabled(false);
    CbComPort->setEnabled(false);
    BtnClose->setEnabled(true);
    m_link->connectionOpened(); // sets LinkReady
    setSendAllowed(true); // whichever page is shown
    TimerActions->start();
    TabRAMPage->BtnRAMRead->setEnabled(true);
    TabRAMPage->BtnRAMWrite->setEnabled(true);
    m_checkEncStatus->setEnabled(true);
    m_checkSwitchStatus->setEnabled(true);
    m_continuousCheck->setEnabled(true);
}

void TFormEval836Main::BtnCloseClick()
{
    TimerActions->stop();
    setSendAllowed(false);
    TabRAMPage->BtnRAMRead->setEnabled(false);
    TabRAMPage->BtnRAMWrite->setEnabled(false);
    m_checkEncStatus->setEnabled(false);
    m_checkSwitchStatus->setEnabled(false);
    m_continuousCheck->setEnabled(false);
    m_continuousCheck->setChecked(false);
    m_link->abortOperation(); // an exchange waiting for the board ends now
    m_port->close();
    BtnClose->setEnabled(false);
    CbComPort->setEnabled(true);
    BtnOpen->setEnabled(true);
}

void TFormEval836Main::portLost()
{
    if (!m_port->isOpen())
        return;
    m_lostDuringOperation = m_link->operationRunning();
    m_lostItem = CbComPort->currentText();
    BtnCloseClick();
    StaticConnection->setText(CommunicationError);
}

void TFormEval836Main::setSendAllowed(bool allowed)
{
    m_sendAllowed = allowed;
    BtnSend->setEnabled(allowed && !m_link->operationRunning());
}

void TFormEval836Main::enableExchangeButtons(bool enabled)
{
    BtnSend->setEnabled(enabled && m_sendAllowed);
    TabRAMPage->BtnRAMRead->setEnabled(enabled);
    TabRAMPage->BtnRAMWrite->setEnabled(enabled);
}

void TFormEval836Main::closeEvent(QCloseEvent *event)
{
    // An exchange running in a click handler ends now, so that the program can end with the
    // window and lets go of the port.
    if (m_link->operationRunning())
        BtnCloseClick();
    storeRemembered();
    QWidget::closeEvent(event);
}

bool TFormEval836Main::beginLinkOperation()
{
    if (!m_link->beginOperation())
        return false; // one exchange of the user's at a time
    enableExchangeButtons(false); // nothing may start another exchange meanwhile
    // The user's clicks are heard while the exchanges wait: nothing may change the RAM table
    // under a transfer, nor save one half read.
    TabRAMPage->setLinkBusy(true);
    TimerActions->stop();
    m_link->WaitForLink(); // a poll reply still in flight is the poll's
    return true;
}

void TFormEval836Main::endLinkOperation(LinkOperationEnd end)
{
    const bool closed = m_link->operationAborted();
    m_link->endOperation();
    enableExchangeButtons(m_port->isOpen());
    TabRAMPage->setLinkBusy(false);
    if (closed) {
        // The port was closed while waiting; closing set the window's state. A reply still
        // expected must not be taken for the answer to the next poll request. The user who
        // started the exchange hears of a lost device; one who closed the port knows.
        m_link->setCaptureReply(false);
        if (std::exchange(m_lostDuringOperation, false))
            ShowOkMessage(CommunicationError);
        return;
    }
    if (end == LinkOperationEnd::Failed) {
        StaticConnection->setText(CommunicationError);
        ShowOkMessage(CommunicationError);
    }
    if (end != LinkOperationEnd::Succeeded) {
        // A reply still on its way answers no request of the next exchange.
        m_link->setCaptureReply(false);
        m_link->setLinkReady(true);
    }
    if (m_port->isOpen())
        TimerActions->start();
}

void TFormEval836Main::BtnSendClick()
{
    // The register sent is the one selected when the user clicked, whatever is shown later.
    const int page = PageControl->currentIndex();
    const int position = page < RegisterPageCount ? RegisterPages[page]->selectedPosition() : -1;
    const PendingTelegram sent = m_pending;
    LinkOperation operation(*this);
    if (!operation.running())
        return;
    QElapsedTimer sinceSend; // time 0 of a capture that the send starts
    sinceSend.start();
    // A doubled reply to an earlier Send of the same register must not pass for this one's.
    const bool succeeded = m_link->CarryOutConfirmed(MakePayload(sent.address, uint32_t(sent.value))).done();
    if (succeeded && position >= 0)
        RegisterPages[page]->ShowSent(position, sent.value);
    bool captured = true;
    if (succeeded && m_scope && m_scope->captureOnSend(sent.address, sent.value))
        captured = capture(sinceSend);
    operation.setSucceeded(succeeded && captured);
}

void TFormEval836Main::removeSizeAndMaximize()
{
    // No maximize button and a fixed size: the window can be neither resized nor maximised.
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setFixedSize(ClientWidth, ClientHeight);
}

void TFormEval836Main::showPageSilently(int index)
{
    const QSignalBlocker blocker(PageControl);
    PageControl->setCurrentIndex(index);
}

void TFormEval836Main::centreOnDesktop()
{
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->availableGeometry();
        CentreFrameOn(this, [desktop] {
            return QPoint(desktop.x() + desktop.width() / 2, desktop.y() + desktop.height() / 2);
        });
    }
}

void TFormEval836Main::PageControlChange()
{
    const int index = PageControl->currentIndex();
    if (index < RegisterPageCount)
        RegisterPages[index]->Select(); // the telegram belongs to the register selected on the page shown
    if (index == PageRAM) {
        setSendAllowed(false);
        for (QLabel *byte : StaticSPI)
            byte->setText(QString());
    } else {
        setSendAllowed(m_port->isOpen());
    }
}

void TFormEval836Main::showPendingAddress(uint8_t addressByte)
{
    m_pending.address = addressByte;
    StaticSPI[0]->setText(HexByte(addressByte));
}

void TFormEval836Main::showPendingValue(int32_t value)
{
    m_pending.value = value;
    const DataBytes bytes = ToDataBytes(value);
    for (int i = 0; i < 4; ++i)
        StaticSPI[i + 1]->setText(HexByte(bytes[i]));
}

namespace {

// The cursor for the whole application while it lives: the busy one while a transfer runs, the
// arrow over a message shown meanwhile.
class OverrideCursor {
public:
    explicit OverrideCursor(Qt::CursorShape shape) { QApplication::setOverrideCursor(shape); }
    ~OverrideCursor() { QApplication::restoreOverrideCursor(); }
    OverrideCursor(const OverrideCursor &) = delete;
    OverrideCursor &operator=(const OverrideCursor &) = delete;
};

} // namespace

void TFormEval836Main::BtnRAMReadClick()
{
    LinkOperation operation(*this); // a cell still being edited takes what was typed first
    if (!operation.running())
        return;
    TabRAMPage->transferStarted();
    const OverrideCursor busy(Qt::WaitCursor); // gone before the operation's end reports
    // A missing or refused reply ends the read: what was read so far stays, nothing is made up.
    const RamTransferResult result = RamTransfer(*m_link).read(
        [this](int entry, uint16_t value) { TabRAMPage->entryRead(entry, value); },
        [this](int n) { TabRAMPage->transferProgress(n); });
    TabRAMPage->transferEnded();
    operation.setSucceeded(result.complete);
}

void TFormEval836Main::BtnRAMWriteClick()
{
    if (m_link->operationRunning())
        return;
    TabRAMPage->commitEdit();
    // Every cell is checked before anything is sent, so a bad table leaves the chip untouched.
    const std::optional<RamValues> values = RamValuesFromCells(TabRAMPage->cellTexts());
    if (!values) {
        ShowOkMessage(QStringLiteral("All cells must be set to valid three-digit hex numbers before!"));
        return;
    }
    LinkOperation operation(*this);
    if (!operation.running())
        return;
    const OverrideCursor busy(Qt::WaitCursor); // gone before the operation's end reports
    TabRAMPage->transferStarted();
    const RamTransferResult result =
        RamTransfer(*m_link).write(*values, [this](int n) { TabRAMPage->transferProgress(n); });
    TabRAMPage->transferEnded();
    operation.setSucceeded(result.complete);
}

void TFormEval836Main::BtnRAMCalculateClick()
{
    if (!m_calculator) {
        m_calculator = new TFormEval836Calculate(this);
        if (m_remembered)
            if (const std::optional<CalculatorFields> fields = m_remembered->calculator())
                m_calculator->setFields(*fields);
    }
    m_calculator->show();
    m_calculator->raise();
    m_calculator->activateWindow();
}

void TFormEval836Main::rememberIn(QSettings &settings)
{
    m_remembered = std::make_unique<RememberedSettings>(settings);
    m_reopenWithoutAsking = m_remembered->reopenWithoutAsking();
    // The simulator is listed only when asked for (--simulate), so it wins over the port used last:
    // SimulatorPortItem of no device is the label that ends its item.
    const bool simulatorPreselected = CbComPort->currentText().endsWith(SimulatorPortItem(QString()));
    if (const QString port = m_remembered->lastPort();
        !port.isEmpty() && CbComPort->count() > 0 && !simulatorPreselected)
        CbComPort->setCurrentIndex(KeptSelection(listedPorts(), port));
    TabRAMPage->setFolder(m_remembered->ramFolder());
    // Where the user left the window, when that is still on a screen.
    if (const std::optional<QPoint> position = m_remembered->windowPosition())
        if (QGuiApplication::screenAt(*position + QPoint(ClientWidth / 2, 16))) {
            CancelCentring(this);
            move(*position);
        }
}

void TFormEval836Main::storeRemembered()
{
    if (!m_remembered)
        return;
    m_remembered->setWindowPosition(pos());
    m_remembered->setRamFolder(TabRAMPage->folder());
    if (m_calculator)
        m_remembered->setCalculator(m_calculator->fields());
    if (m_scope)
        m_remembered->setScope(m_scope->settings());
    if (m_linkLogWindow)
        m_remembered->setLinkLog(m_linkLogWindow->settings());
}

void TFormEval836Main::watchDevices(const QString &folder)
{
    auto *watch = new DeviceWatch(folder, 2000, this);
    connect(watch, &DeviceWatch::devicesChanged, this, [this] { RunHandler([this] { refreshPorts(); }); });
}

void TFormEval836Main::refreshPorts()
{
    if (m_port->isOpen() || !m_discoverPorts)
        return;
    const QStringList ports = m_discoverPorts();
    if (ports != listedPorts()) {
        const QString selected = CbComPort->currentText();
        CbComPort->clear();
        CbComPort->addItems(ports);
        CbComPort->setCurrentIndex(KeptSelection(ports, selected));
    }
    if (const int returned = ReturnedItem(ports, m_lostItem); returned >= 0) {
        m_lostItem.clear();
        offerReopen(returned);
    }
}

QStringList TFormEval836Main::listedPorts() const
{
    QStringList items;
    for (int i = 0; i < CbComPort->count(); ++i)
        items << CbComPort->itemText(i);
    return items;
}

void TFormEval836Main::offerReopen(int index)
{
    CbComPort->setCurrentIndex(index);
    if (!m_reopenWithoutAsking) {
        const int answer = ShowMessageBox(QStringLiteral("The board is back on \"%1\".\rReopen the port?")
                                              .arg(DeviceOfListedPort(CbComPort->currentText())),
                                          MessageKind::Confirmation,
                                          ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::YesToAll}), 0);
        if (answer == MessageButtonResult(MessageButton::YesToAll)) {
            m_reopenWithoutAsking = true;
            if (m_remembered)
                m_remembered->setReopenWithoutAsking(true);
        } else if (answer != MessageButtonResult(MessageButton::Yes)) {
            return;
        }
    }
    BtnOpenClick();
}

void TFormEval836Main::BtnScopeClick()
{
    if (!m_scope) {
        m_scope = new ScopeWindow(this, m_remembered ? m_remembered->scope() : ScopeSettings{});
        connect(m_scope, &ScopeWindow::captureRequested, this, [this] { RunHandler([this] { runScopeCapture(); }); });
        connect(m_scope, &ScopeWindow::stopRequested, this, [this] { m_captureStopRequested = true; });
    }
    m_scope->show();
    m_scope->raise();
    m_scope->activateWindow();
}

void TFormEval836Main::BtnLinkLogClick()
{
    if (!m_linkLog) {
        m_linkLog = std::make_unique<LinkLog>();
        m_link->setTap(m_linkLog.get());
        // A recording's header: the port open, and the chip version the poll reads from now on.
        const auto *facts = new PolledSessionFacts(*m_poll, *m_link, [this] {
            return m_port->isOpen() ? PortOfListedItem(CbComPort->currentText()) : QString();
        }, this);
        const LinkLogSettings filters = m_remembered ? m_remembered->linkLog() : LinkLogSettings{};
        m_linkLogWindow = new LinkLogWindow(*m_linkLog, this, filters, facts);
    }
    m_linkLogWindow->show();
    m_linkLogWindow->raise();
    m_linkLogWindow->activateWindow();
}

void TFormEval836Main::BtnProfileClick()
{
    if (!m_profile) {
        // A save or load is an exchange of the user's like Send: the poll waits, and a failed
        // exchange is reported as every other.
        m_profile = new ProfileWindow(
            [this](const ProfileWindow::LinkJob &job) {
                if (!m_port->isOpen())
                    return false;
                LinkOperation operation(*this);
                if (!operation.running())
                    return false;
                operation.setSucceeded(job(*m_link));
                return true;
            },
            this);
    }
    m_profile->show();
    m_profile->raise();
    m_profile->activateWindow();
}

void TFormEval836Main::runScopeCapture()
{
    if (!m_port->isOpen()) {
        m_scope->captureEnded(false); // nothing to read from
        return;
    }
    LinkOperation operation(*this);
    if (!operation.running()) {
        m_scope->captureEnded(false); // another exchange runs
        return;
    }
    QElapsedTimer zero;
    zero.start();
    operation.setSucceeded(capture(zero));
}

bool TFormEval836Main::capture(const QElapsedTimer &zero)
{
    const std::vector<uint8_t> addresses = m_scope->captureAddresses();
    m_captureStopRequested = false;
    m_scope->captureStarted();
    const CaptureResult result = RunCapture(
        *m_link, addresses, m_scope->captureLengthMs(), [&zero] { return double(zero.nsecsElapsed()) / 1e6; },
        [this](int channel, double timeMs, int64_t value) { m_scope->captureSample(channel, timeMs, value); },
        [this] { return m_captureStopRequested; });
    const bool ended = result.end == CaptureResult::End::Complete || result.end == CaptureResult::End::Stopped;
    m_scope->captureEnded(ended);
    // A closed port ends the operation as closing does; only a failed exchange is an error.
    return result.end != CaptureResult::End::Failed;
}

bool TFormEval836Main::event(QEvent *event)
{
    if (event->type() != RamCalculatedEvent || !m_calculator)
        return QWidget::event(event);
    if (TabRAMPage->linkBusy()) {
        // Refused rather than kept for later: taken after a read, it would replace what was just
        // read from the chip without the user seeing why. The calculator keeps the table.
        const OverrideCursor arrow(Qt::ArrowCursor);
        ShowOkMessage(CalculatedTableRefusedText, MessageKind::Warning);
        return true;
    }
    TabRAMPage->commitEdit(); // or the open editor would later overwrite the table
    // The table as the calculator holds it now; negative values show their 32-bit two's complement.
    TabRAMPage->setCellTexts(RamCellTexts(m_calculator->table().RamValues));
    return true;
}
