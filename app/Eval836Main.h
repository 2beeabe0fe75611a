// The main window: the connection group, the register and RAM pages, the SPI telegram group,
// the poll timer and the serial port. It builds the window's outline and binds the controls to
// the logic of the other folders.
#pragma once

#include "registers/RegisterMap.h"
#include "text/LedColor.h"

#include <span>

#include <QHash>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class BoardLink;
class BytePort;
class LinkLog;
class LinkLogWindow;
class ProfileWindow;
class QElapsedTimer;
class QSettings;
class RememberedSettings;
struct CalculatorFields;
class ScopeWindow;
class MillisecondClock;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;
class RamPage;
class TFormEval836Calculate;
class RegisterPage;
class StatusPoll;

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
    // none when not given.
    explicit TFormEval836Main(BytePort *port = nullptr, const MillisecondClock *clock = nullptr,
                              PortDiscoverer discoverPorts = {}, QWidget *parent = nullptr);
    ~TFormEval836Main() override;

    static constexpr int ClientWidth = 662;
    static constexpr int ClientHeight = 644;

    QGroupBox *GrpInterface;
    QComboBox *CbComPort;
    QPushButton *BtnOpen;
    QPushButton *BtnClose;
    QLabel *StaticConnection;

    QGroupBox *GrpRegisters;
    QTabWidget *PageControl;
    std::array<QWidget *, MainPageCount> Tabs;
    std::array<RegisterPage *, RegisterPageCount> RegisterPages; // the first seven tabs
    RamPage *TabRAMPage;                                          // the last one

    QGroupBox *GrpSPI;
    std::array<QLabel *, 5> StaticSPI;
    QPushButton *BtnSend;

    QTimer *TimerActions;

    // Beyond the kit's window: the windows of the " Tools " group, right of " Interface ".
    QGroupBox *GrpTools;
    QPushButton *BtnScope;
    QPushButton *BtnLinkLog;
    QPushButton *BtnProfile;

    // Raised when the user selects another page; setting the page in code does not raise it.
    void PageControlChange();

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
    // Reads the port list again when devices come or go in folder ("/dev"); see DeviceWatch.
    void watchDevices(const QString &folder);
    // Reads the port list again while the port is closed, keeping the selection where it is still
    // listed; a board lost while open that is listed again is offered for reopening (or reopened,
    // once the user said so for good).
    void refreshPorts();
    ScopeWindow *scope() const { return m_scope; }
    LinkLogWindow *linkLogWindow() const { return m_linkLogWindow; }
    ProfileWindow *profileWindow() const { return m_profile; }

    const PendingTelegram &pendingTelegram() const { return m_pending; }
    BoardLink &link() const { return *m_link; }
    StatusPoll &poll() const { return *m_poll; }

protected:
    // A table from the calculator is ready: it goes into the RAM grid.
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildOutline();
    void FormCreate(const PortDiscoverer &discoverPorts);
    void removeSizeAndMaximize();
    void showPageSilently(int index);
    void centreOnDesktop();
    void showPendingAddress(uint8_t addressByte);
    void showPendingValue(int32_t value);
    void wirePollTable();
    void listPorts(const QStringList &ports);
    void bindLinkControls();
    void showPolledValue(int entry, uint32_t word);
    void setLeds(std::span<const char *const> names, const QList<TLedLittleColor> &colours);
    void portLost();
    // Whether Send may be clicked when no exchange runs: after Open on any page, after a page
    // change off the RAM page while open. Send stays disabled while an exchange runs.
    void setSendAllowed(bool allowed);
    // Send (where allowed), Read and Write, around an exchange of the user's.
    void enableExchangeButtons(bool enabled);
    // An exchange of the user's (Send, a RAM transfer, a capture) from its beginning to its end,
    // held by a scope guard so that every way out of it ends it (see Eval836Main.cpp).
    class LinkOperation;
    enum class LinkOperationEnd { Succeeded, Failed, Interrupted };
    // Its beginning: refused while another runs; the RAM page turns busy, the poll stops and a
    // poll reply in flight arrives first.
    bool beginLinkOperation();
    // Its end: the RAM page is free again; a failure is reported and frees the link; the poll
    // runs again while the port is open. Nothing is reported when the user closed the port
    // meanwhile, nor when an exception interrupted it (the exception's own report follows).
    void endLinkOperation(LinkOperationEnd end);
    // The scope's capture as a link operation of its own; and a capture inside the running one
    // (Send's), with time 0 when zero was started. False when an exchange failed.
    void runScopeCapture();
    bool capture(const QElapsedTimer &zero);
    // The window's control of that object name; the names are the constant ones of the tables.
    template <typename T = QWidget>
    T *control(const char *name) const;

    BytePort *m_port;
    std::unique_ptr<MillisecondClock> m_ownClock;
    BoardLink *m_link;
    StatusPoll *m_poll;
    PendingTelegram m_pending;
    TFormEval836Calculate *m_calculator = nullptr;
    std::array<QLabel *, 20> m_pollDisplays{};
    QPushButton *m_checkEncStatus;
    QPushButton *m_checkSwitchStatus;
    QCheckBox *m_continuousCheck;
    bool m_lostDuringOperation = false; // the device was lost under an exchange of the user's
    ScopeWindow *m_scope = nullptr;
    std::unique_ptr<LinkLog> m_linkLog;
    LinkLogWindow *m_linkLogWindow = nullptr;
    ProfileWindow *m_profile = nullptr;
    bool m_captureStopRequested = false;
    PortDiscoverer m_discoverPorts;
    std::unique_ptr<RememberedSettings> m_remembered;
    QString m_lostItem; // the list item of a port lost while open, until it is back
    bool m_reopenWithoutAsking = false;
    void offerReopen(int index);
    QStringList listedPorts() const;
    void storeRemembered();
    bool m_sendAllowed = false;
    mutable QHash<const char *, QWidget *> m_controls;
};
