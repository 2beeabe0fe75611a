// The main window: the connection group, the register and RAM pages, the SPI telegram group,
// the poll timer and the serial port. It builds the window's outline and binds the controls to
// the logic of the other folders.
#pragma once

#include "link/LinkTask.h"
#include "ram/RamTable.h"
#include "registers/RegisterMap.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <exception>
#include <memory>

class Board;
class BoardLink;
class BytePort;
class Comm32;
class ConnectionPanel;
class LinkLog;
class LinkLogWindow;
class MillisecondClock;
class PolledSessionFacts;
class ProfileWindow;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSettings;
class QTabWidget;
class QTimer;
class RamPage;
class RegisterPage;
class RememberedSettings;
class ScopeWindow;
class StatusPoll;
class TFormEval836Calculate;

// Pages of PageControl, in tab order.
enum MainPage {
    PageRampGen,
    PageEncoder,
    PagePID,
    PageStepDir,
    PageRefSwitch,
    PageSequencer,
    PageInterrupt,
    PageRAM,
    MainPageCount
};

class TFormEval836Main : public QWidget {
    Q_OBJECT
public:
    // Lists the ports the connection group offers; start-up calls it once.
    using PortDiscoverer = std::function<QStringList()>;

    // port: the board's serial port, a Comm32 owned by the window when none is given; clock: the
    // link's millisecond clock, the system's when none is given; discoverPorts: the port list,
    // none when not given. A port or clock given must outlive the window.
    explicit TFormEval836Main(BytePort *port = nullptr, const MillisecondClock *clock = nullptr,
                              PortDiscoverer discoverPorts = {}, QWidget *parent = nullptr);
    ~TFormEval836Main() override;

    static constexpr int ClientWidth = 662;
    static constexpr int ClientHeight = 644;

    // The " Interface " group's controls (see ConnectionPanel).
    QComboBox *CbComPort;
    QPushButton *BtnOpen;
    QPushButton *BtnClose;
    QLabel *StaticConnection;

    QTabWidget *PageControl;
    std::array<RegisterPage *, RegisterPageCount> RegisterPages; // the first seven tabs
    RamPage *TabRAMPage;                                          // the last one

    std::array<QLabel *, 5> StaticSPI;
    QPushButton *BtnSend;

    QTimer *TimerActions;

    // Beyond the kit's window: the windows of the " Tools " group, right of " Interface ".
    QGroupBox *GrpTools;
    QPushButton *BtnScope;
    QPushButton *BtnLinkLog;
    QPushButton *BtnProfile;

    void BtnOpenClick();
    void BtnCloseClick();
    void BtnSendClick();
    void BtnRAMReadClick();
    void BtnRAMWriteClick();
    // Opens the waveform calculator, made on first use and shown again later as it was left.
    void BtnRAMCalculateClick();
    TFormEval836Calculate *calculator() const { return m_calculator; }
    // The scope and the link log, each made on first use and shown again as it was left. The
    // log records every frame from its first opening on.
    void BtnScopeClick();
    void BtnLinkLogClick();
    // The register profile window, made on first use; its saves and loads run as link operations.
    void BtnProfileClick();

    // Remembers the last port, the RAM folder, the calculator's fields and the window's position
    // in settings from now on, and takes what they hold now. Without it nothing is remembered.
    void rememberIn(QSettings &settings);
    // See ConnectionPanel.
    void watchDevices(const QString &folder);
    void refreshPorts();
    ScopeWindow *scope() const { return m_scope.get(); }
    LinkLogWindow *linkLogWindow() const { return m_linkLogWindow.get(); }
    ProfileWindow *profileWindow() const { return m_profile.get(); }

    const PendingTelegram &pendingTelegram() const { return m_pending; }
    Board &board() const { return *m_board; }
    BoardLink &link() const;
    StatusPoll &poll() const;

protected:
    // A table from the calculator is ready: it goes into the RAM grid.
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildOutline(PortDiscoverer discoverPorts);
    void FormCreate();
    // Raised when the user selects another page; setting the page in code does not raise it.
    void PageControlChange();
    void removeSizeAndMaximize();
    void showPageSilently(int index);
    void centreOnDesktop();
    void showPendingAddress(uint8_t addressByte);
    void showPendingValue(int32_t value);
    void bindLinkControls();
    void showPolledValue(int entry, uint32_t word);
    // Whether Send may be clicked when no exchange runs: after Open on any page, after a page
    // change off the RAM page while open. Send stays disabled while an exchange runs.
    void setSendAllowed(bool allowed);
    // Send (where allowed), Read and Write, around an exchange of the user's.
    void enableExchangeButtons(bool enabled);

    // Runs job as the user's exchange with the board (Send, a RAM transfer, a capture, a profile):
    // refused (false) while the port is closed or another runs. When it is over, ended(succeeded)
    // runs, and then a job that did not succeed is reported, with m_jobFailure or "Communication
    // error!", unless the user closed the port meanwhile; the board lost under it is reported
    // all the same. An exception thrown by the job is reported as a handler's is.
    bool runJob(LinkTask<bool> job, std::function<void(bool succeeded)> ended = {});
    void jobEnded(bool succeeded, const std::function<void(bool)> &ended);
    LinkTask<bool> sendJob(int page, int position, PendingTelegram sent, bool capture);
    LinkTask<bool> ramReadJob();
    LinkTask<bool> ramWriteJob(RamValues values);
    // The scope's capture, on its own or after Send, with time 0 when zero was started. False
    // when an exchange failed.
    LinkTask<bool> captureJob(QElapsedTimer zero);
    void runScopeCapture();
    void storeRemembered();

    // Each member is declared after what it refers to, so that it goes first: the board (its link
    // and poll) refers to the port, the clock and the link log (its tap); the connection group to
    // the port; the tool windows to the log and the board.
    std::unique_ptr<Comm32> m_ownPort;
    BytePort *m_port;
    std::unique_ptr<MillisecondClock> m_ownClock;
    std::unique_ptr<LinkLog> m_linkLog; // made when the link log window first opens
    std::unique_ptr<Board> m_board;
    std::unique_ptr<RememberedSettings> m_remembered;
    std::unique_ptr<ConnectionPanel> m_connection;
    std::unique_ptr<PolledSessionFacts> m_sessionFacts;
    std::unique_ptr<LinkLogWindow> m_linkLogWindow;
    std::unique_ptr<ScopeWindow> m_scope;
    std::unique_ptr<ProfileWindow> m_profile;
    TFormEval836Calculate *m_calculator = nullptr;
    PendingTelegram m_pending;
    QPushButton *m_checkEncStatus;
    QPushButton *m_checkSwitchStatus;
    QCheckBox *m_continuousCheck;
    bool m_captureStopRequested = false;
    bool m_sendAllowed = false;
    bool m_lostUnderJob = false;        // the device went while a job ran
    QString m_jobFailure;               // how the job that ends failed, where it says more than the link
    std::exception_ptr m_jobException;  // what the job that ends threw
};
