#include "app/Eval836Main.h"

#include "app/ConnectionPanel.h"
#include "board/Board.h"
#include "calc/ui/Eval836Calculate.h"
#include "link/BoardLink.h"
#include "link/Comm32.h"
#include "ram/ui/RamPage.h"
#include "ram/RamTransfer.h"
#include "registers/PollDecoders.h"
#include "registers/ui/RegisterPage.h"
#include "registers/RegisterWrites.h"
#include "registers/StatusPoll.h"
#include "tools/Capture.h"
#include "tools/LinkLog.h"
#include "tools/ui/LinkLogWindow.h"
#include "tools/ui/ProfileWindow.h"
#include "tools/ui/ScopeWindow.h"
#include "tools/SessionFacts.h"
#include "widgets/Application.h"
#include "widgets/KRVLMsgBox.h"
#include "text/NumberFormat.h"
#include "settings/RememberedSettings.h"
#include "widgets/WindowPlacement.h"
#include "widgets/WidgetBuilding.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QApplication>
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

const QString CalculatedTableRefusedText =
    QStringLiteral("The RAM table cannot take the calculated values while data is exchanged with the board.\r"
                   "Click Calculate or Evaluate again when the exchange has ended.");
} // namespace

TFormEval836Main::TFormEval836Main(BytePort *port, const MillisecondClock *clock, PortDiscoverer discoverPorts,
                                   QWidget *parent)
    : QWidget(parent)
    , m_ownPort(port ? nullptr : std::make_unique<Comm32>())
    , m_port(port ? port : m_ownPort.get())
    , m_ownClock(clock ? nullptr : std::make_unique<SteadyMillisecondClock>())
    , m_board(std::make_unique<Board>(*m_port, clock ? *clock : *m_ownClock, this))
{
    TimerActions = &m_board->pollTimer();
    buildOutline(std::move(discoverPorts));
    FormCreate();
}

TFormEval836Main::~TFormEval836Main()
{
    m_board->closing();
    m_port->close();
}

BoardLink &TFormEval836Main::link() const
{
    return m_board->link();
}

StatusPoll &TFormEval836Main::poll() const
{
    return m_board->poll();
}

void TFormEval836Main::buildOutline(PortDiscoverer discoverPorts)
{
    setObjectName(QStringLiteral("FormEval836Main"));
    setWindowTitle(QStringLiteral("KRV836 Evaluation Kit V1.05"));
    setFont(ProgramFont());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    resize(ClientWidth, ClientHeight);
    SetApplicationMainWindow(this);

    m_connection = std::make_unique<ConnectionPanel>(this, *m_port, std::move(discoverPorts));
    CbComPort = m_connection->CbComPort;
    BtnOpen = m_connection->BtnOpen;
    BtnClose = m_connection->BtnClose;
    StaticConnection = m_connection->StaticConnection;

    auto *registers =
        Placed(new QGroupBox(QStringLiteral(" KRV836 Registers "), this), "GrpRegisters", 8, 103, 641, 530);
    PageControl = Placed(new QTabWidget(registers), "PageControl", 16, 16, 609, 433);
    PageControl->tabBar()->setStyle(new CompactTabStyle(PageControl));
    for (int i = 0; i < MainPageCount; ++i) {
        QWidget *tab;
        if (i < RegisterPageCount) {
            RegisterPages[i] = new RegisterPage(RegisterPageLayoutOf(RegisterPageId(i)));
            connect(RegisterPages[i], &RegisterPage::addressSelected, this, &TFormEval836Main::showPendingAddress);
            connect(RegisterPages[i], &RegisterPage::valueComposed, this, &TFormEval836Main::showPendingValue);
            tab = RegisterPages[i];
        } else {
            TabRAMPage = new RamPage;
            tab = TabRAMPage;
        }
        tab->setObjectName(QString::fromLatin1(kPageNames[i]));
        PageControl->addTab(tab, QString::fromLatin1(kPageCaptions[i]));
    }
    // The page stored with the window's layout is the RAM page; start-up switches to the first one.
    PageControl->setCurrentIndex(PageRAM);
    connect(PageControl, &QTabWidget::currentChanged, this,
            [this] { RunHandler([this] { PageControlChange(); }); });

    auto *telegram =
        Placed(new QGroupBox(QStringLiteral(" SPI Telegramme "), registers), "GrpSPI", 364, 455, 261, 66);
    QFont telegramFont = font();
    telegramFont.setPixelSize(16);
    for (int i = 0; i < int(StaticSPI.size()); ++i) {
        const QByteArray name = "StaticSPI" + QByteArray::number(i);
        StaticSPI[i] = Placed(SunkenLabel(telegram), name.constData(), 16 + 28 * i, 24, 22, 23);
        StaticSPI[i]->setFont(telegramFont);
        StaticSPI[i]->setAlignment(Qt::AlignCenter);
        StaticSPI[i]->setText(QStringLiteral("88"));
    }
    BtnSend = Placed(new QPushButton(QStringLiteral("&Send"), telegram), "BtnSend", 172, 24, 75, 25);
    BtnSend->setEnabled(false);

    GrpTools = Placed(new QGroupBox(QStringLiteral(" Tools "), this), "GrpTools", 433, 8, 216, 89);
    BtnScope = Placed(new QPushButton(QStringLiteral("Sco&pe..."), GrpTools), "BtnScope", 16, 22, 88, 25);
    BtnLinkLog = Placed(new QPushButton(QStringLiteral("Link lo&g..."), GrpTools), "BtnLinkLog", 112, 22, 88, 25);
    BtnProfile = Placed(new QPushButton(QStringLiteral("Profile…"), GrpTools), "BtnProfile", 16, 55, 88, 25);
}

void TFormEval836Main::FormCreate()
{
    removeSizeAndMaximize();
    FixNumberFormat();
    setLocale(ProgramNumberLocale()); // controls built before the format was fixed follow it too
    connect(&poll(), &StatusPoll::entryRead, this, &TFormEval836Main::showPolledValue);
    connect(&poll(), &StatusPoll::communicationError, m_connection.get(), &ConnectionPanel::showCommunicationError);
    m_connection->listPorts();
    showPageSilently(PageRampGen);
    RegisterPages[PageRampGen]->Select(); // its first register and telegram
    bindLinkControls();
    centreOnDesktop();
}

void TFormEval836Main::bindLinkControls()
{
    m_checkEncStatus = RegisterPages[PageEncoder]->checkButton();
    m_checkSwitchStatus = RegisterPages[PageRefSwitch]->checkButton();
    m_continuousCheck = RegisterPages[PageRefSwitch]->continuousCheck();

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
    StatusPoll *polled = &poll();
    ConnectHandler(m_checkEncStatus, &QPushButton::clicked, polled, &StatusPoll::BtnCheckEncStatusClick);
    ConnectHandler(m_checkSwitchStatus, &QPushButton::clicked, polled, &StatusPoll::BtnCheckSwitchStatusClick);
    connect(m_continuousCheck, &QCheckBox::toggled, polled, &StatusPoll::CheckSwitchStatusContinousClick);
    // Raised from inside a send; the port is closed once that send has returned.
    connect(&link(), &BoardLink::outputStalled, m_connection.get(),
            [this] { RunHandler([this] { m_connection->portLost(); }); }, Qt::QueuedConnection);
    connect(m_connection.get(), &ConnectionPanel::lost, this, [this] {
        m_lostUnderJob = m_board->jobRunning();
        BtnCloseClick();
    });
    connect(m_connection.get(), &ConnectionPanel::reopenRequested, this, &TFormEval836Main::BtnOpenClick);

    // While a job runs nothing may start another, nor change what a transfer reads or writes.
    connect(m_board.get(), &Board::jobRunningChanged, this, [this](bool running) {
        enableExchangeButtons(!running && m_port->isOpen());
        TabRAMPage->setLinkBusy(running);
    });
}

void TFormEval836Main::showPolledValue(int entry, uint32_t word)
{
    const PollEntry &polled = poll().entry(entry);
    if (m_scope)
        m_scope->pollSample(polled.Address, word);
    const PolledView view = PolledViewOf(polled, word);
    if (polled.Decoder == PollDecoder::ChipVersion) {
        StaticConnection->setText(view.text);
        return;
    }
    for (RegisterPage *page : RegisterPages)
        if (page->showPolledValue(polled.Address, view))
            return;
}

void TFormEval836Main::BtnOpenClick()
{
    if (!m_connection->open())
        return;
    m_board->opened(true); // the link is free, the poll runs
    setSendAllowed(true); // whichever page is shown
    TabRAMPage->BtnRAMRead->setEnabled(true);
    TabRAMPage->BtnRAMWrite->setEnabled(true);
    m_checkEncStatus->setEnabled(true);
    m_checkSwitchStatus->setEnabled(true);
    m_continuousCheck->setEnabled(true);
}

void TFormEval836Main::BtnCloseClick()
{
    m_board->closing(); // the poll stops, a job waiting for the board ends
    setSendAllowed(false);
    TabRAMPage->BtnRAMRead->setEnabled(false);
    TabRAMPage->BtnRAMWrite->setEnabled(false);
    m_checkEncStatus->setEnabled(false);
    m_checkSwitchStatus->setEnabled(false);
    m_continuousCheck->setEnabled(false);
    m_continuousCheck->setChecked(false);
    m_connection->close();
}

void TFormEval836Main::setSendAllowed(bool allowed)
{
    m_sendAllowed = allowed;
    BtnSend->setEnabled(allowed && !m_board->jobRunning());
}

void TFormEval836Main::enableExchangeButtons(bool enabled)
{
    BtnSend->setEnabled(enabled && m_sendAllowed);
    TabRAMPage->BtnRAMRead->setEnabled(enabled);
    TabRAMPage->BtnRAMWrite->setEnabled(enabled);
}

void TFormEval836Main::closeEvent(QCloseEvent *event)
{
    // A job running ends now, so that the program can end with the window and lets go of the port.
    if (m_board->jobRunning())
        BtnCloseClick();
    storeRemembered();
    QWidget::closeEvent(event);
}

bool TFormEval836Main::runJob(LinkTask<bool> job, std::function<void(bool succeeded)> ended)
{
    if (!m_port->isOpen())
        return false;
    m_jobFailure.clear();
    m_jobException = nullptr;
    // The job's exception is kept and reported after the window has tidied up behind it.
    auto guarded = [](LinkTask<bool> job, std::exception_ptr &thrown) -> LinkTask<bool> {
        try {
            co_return co_await job;
        } catch (...) {
            thrown = std::current_exception();
        }
        co_return false;
    };
    return m_board->start(guarded(std::move(job), m_jobException),
                          std::function<void(bool)>([this, ended = std::move(ended)](bool succeeded) {
                              RunHandler([&] { jobEnded(succeeded, ended); });
                          }));
}

void TFormEval836Main::jobEnded(bool succeeded, const std::function<void(bool)> &ended)
{
    if (ended)
        ended(succeeded);
    if (const std::exception_ptr thrown = std::exchange(m_jobException, nullptr))
        std::rethrow_exception(thrown);
    // The user who closed the port knows; a lost board is news to the one who started the job.
    const bool lost = std::exchange(m_lostUnderJob, false);
    if (succeeded || (!lost && !m_port->isOpen()))
        return;
    m_connection->showCommunicationError();
    ShowOkMessage(m_jobFailure.isEmpty() || lost ? ConnectionPanel::communicationErrorText() : m_jobFailure);
}

void TFormEval836Main::BtnSendClick()
{
    // The register sent is the one selected when the user clicked, whatever is shown later.
    const int page = PageControl->currentIndex();
    const int position = page < RegisterPageCount ? RegisterPages[page]->selectedPosition() : -1;
    const bool capture = m_scope && m_scope->captureOnSend(m_pending.address, m_pending.value);
    runJob(sendJob(page, position, m_pending, capture));
}

LinkTask<bool> TFormEval836Main::sendJob(int page, int position, PendingTelegram sent, bool capture)
{
    QElapsedTimer sinceSend; // time 0 of a capture that the send starts
    sinceSend.start();
    const RegisterInfo &reg = RegisterAt(uint8_t(sent.address & ~WriteFlag));
    const CarriedOut result = co_await WriteRegister(link(), reg, uint32_t(sent.value));
    if (!result.done()) {
        // A write that may not be repeated and whose answer is in doubt is not a lost board.
        if (result.outcome == CarriedOut::Outcome::Doubtful)
            m_jobFailure = WriteFailureText(reg, result);
        co_return false;
    }
    if (position >= 0)
        RegisterPages[page]->ShowSent(position, sent.value);
    if (capture)
        co_return co_await captureJob(sinceSend);
    co_return true;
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

void TFormEval836Main::BtnRAMReadClick()
{
    if (m_board->jobRunning())
        return;
    TabRAMPage->commitEdit(); // a cell still being edited takes what was typed first
    TabRAMPage->transferStarted();
    if (!runJob(ramReadJob(), [this](bool) {
            TabRAMPage->transferEnded();
            QApplication::restoreOverrideCursor(); // gone before the end is reported
        }))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

LinkTask<bool> TFormEval836Main::ramReadJob()
{
    // A transfer that ends early keeps what was certain; nothing is made up.
    RamTransferHooks hooks;
    hooks.cell = [this](int entry, uint16_t value) { TabRAMPage->entryRead(entry, value); };
    hooks.progress = [this](int n) { TabRAMPage->transferProgress(n); };
    const RamTransferResult result = co_await ReadRam(link(), std::move(hooks));
    co_return result.complete;
}

void TFormEval836Main::BtnRAMWriteClick()
{
    if (m_board->jobRunning())
        return;
    TabRAMPage->commitEdit();
    // Every cell is checked before anything is sent, so a bad table leaves the chip untouched.
    const std::optional<RamValues> values = RamValuesFromCells(TabRAMPage->cellTexts());
    if (!values) {
        ShowOkMessage(QStringLiteral("All cells must be set to valid three-digit hex numbers before!"));
        return;
    }
    TabRAMPage->transferStarted();
    if (!runJob(ramWriteJob(*values), [this](bool) {
            TabRAMPage->transferEnded();
            QApplication::restoreOverrideCursor();
        }))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

LinkTask<bool> TFormEval836Main::ramWriteJob(RamValues values)
{
    RamTransferHooks hooks;
    hooks.progress = [this](int n) { TabRAMPage->transferProgress(n); };
    const RamTransferResult result = co_await WriteRam(link(), values, std::move(hooks));
    co_return result.complete;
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
    m_connection->rememberIn(*m_remembered);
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
    m_connection->watchDevices(folder);
}

void TFormEval836Main::refreshPorts()
{
    m_connection->refreshPorts();
}

void TFormEval836Main::BtnScopeClick()
{
    if (!m_scope) {
        m_scope = std::make_unique<ScopeWindow>(this, m_remembered ? m_remembered->scope() : ScopeSettings{});
        connect(m_scope.get(), &ScopeWindow::captureRequested, this,
                [this] { RunHandler([this] { runScopeCapture(); }); });
        connect(m_scope.get(), &ScopeWindow::stopRequested, this, [this] { m_captureStopRequested = true; });
    }
    m_scope->show();
    m_scope->raise();
    m_scope->activateWindow();
}

void TFormEval836Main::BtnLinkLogClick()
{
    if (!m_linkLog) {
        m_linkLog = std::make_unique<LinkLog>();
        link().setTap(m_linkLog.get());
        // A recording's header: the port open, and the chip version the poll reads from now on.
        m_sessionFacts = std::make_unique<PolledSessionFacts>(poll(), link(),
                                                              [this] { return m_connection->openPort(); });
        const LinkLogSettings filters = m_remembered ? m_remembered->linkLog() : LinkLogSettings{};
        m_linkLogWindow = std::make_unique<LinkLogWindow>(*m_linkLog, this, filters, m_sessionFacts.get());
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
        m_profile = std::make_unique<ProfileWindow>(
            [this](const ProfileWindow::LinkJob &job, std::function<void()> ended) {
                return runJob(job(link()), [ended = std::move(ended)](bool) { ended(); });
            },
            this);
    }
    m_profile->show();
    m_profile->raise();
    m_profile->activateWindow();
}

void TFormEval836Main::runScopeCapture()
{
    // Not started: the port is closed, or another exchange runs.
    QElapsedTimer zero;
    zero.start();
    if (!runJob(captureJob(zero)))
        m_scope->captureEnded(false);
}

LinkTask<bool> TFormEval836Main::captureJob(QElapsedTimer zero)
{
    const std::vector<uint8_t> addresses = m_scope->captureAddresses();
    m_captureStopRequested = false;
    m_scope->captureStarted();
    const CaptureResult result = co_await RunCapture(
        link(), addresses, m_scope->captureLengthMs(), [zero] { return double(zero.nsecsElapsed()) / 1e6; },
        [this](int channel, double timeMs, int64_t value) { m_scope->captureSample(channel, timeMs, value); },
        [this] { return m_captureStopRequested; });
    const bool ended = result.end == CaptureResult::End::Complete || result.end == CaptureResult::End::Stopped;
    m_scope->captureEnded(ended);
    // A closed port ends the job as closing does; only a failed exchange is an error.
    co_return result.end != CaptureResult::End::Failed;
}

bool TFormEval836Main::event(QEvent *event)
{
    if (event->type() != RamCalculatedEvent || !m_calculator)
        return QWidget::event(event);
    if (TabRAMPage->linkBusy()) {
        // Refused rather than kept for later: taken after a read, it would replace what was just
        // read from the chip without the user seeing why. The calculator keeps the table.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        ShowOkMessage(CalculatedTableRefusedText, MessageKind::Warning);
        QApplication::restoreOverrideCursor();
        return true;
    }
    TabRAMPage->commitEdit(); // or the open editor would later overwrite the table
    // The table as the calculator holds it now; negative values show their 32-bit two's complement.
    TabRAMPage->setCellTexts(RamCellTexts(m_calculator->table().RamValues));
    return true;
}
