// The main window: the connection group, the register and RAM pages, the SPI telegram group,
// the poll timer and the serial port. It builds the window's outline and binds the controls to
// the logic of the other folders.
#pragma once

#include "registers/RegisterMap.h"

#include <QWidget>
#include <array>

class BytePort;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;
class RegisterPage;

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
    // port: the board's serial port; a Comm32 owned by the window when none is given.
    explicit TFormEval836Main(BytePort *port = nullptr, QWidget *parent = nullptr);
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

    QGroupBox *GrpSPI;
    std::array<QLabel *, 5> StaticSPI;
    QPushButton *BtnSend;

    QTimer *TimerActions;

    // Raised when the user selects another page; setting the page in code does not raise it.
    void PageControlChange();

    const PendingTelegram &pendingTelegram() const { return m_pending; }

private:
    void buildOutline();
    void FormCreate();
    void removeSizeAndMaximize();
    void showPageSilently(int index);
    void centreOnDesktop();
    void showPendingAddress(uint8_t addressByte);
    void showPendingValue(int32_t value);

    BytePort *m_port;
    PendingTelegram m_pending;
};
