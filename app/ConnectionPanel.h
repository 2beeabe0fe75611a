// The " Interface " group of the main window: the port list, "&Open" and "&Close", and the
// connection line below them (the chip's version, or "Communication error!"). While the port is
// closed it reads the port list again when the drop-down opens and when devices come or go,
// keeping the selection; a board lost while open is offered for reopening once it is listed again.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class BytePort;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;
class RememberedSettings;

class ConnectionPanel : public QObject {
    Q_OBJECT
public:
    using PortDiscoverer = std::function<QStringList()>;

    // Builds the group in window; discoverPorts lists the ports (none when not given).
    ConnectionPanel(QWidget *window, BytePort &port, PortDiscoverer discoverPorts);

    // In the order the user tabs through them.
    QGroupBox *const GrpInterface;
    QComboBox *const CbComPort;
    QPushButton *const BtnOpen;
    QPushButton *const BtnClose;
    QLabel *const StaticConnection;

    static QString communicationErrorText();

    // The ports found, the board's preselected.
    void listPorts();
    // Opens the port selected, or says why it cannot (false then); the list is locked while open.
    bool open();
    // Closes the port and unlocks the list.
    void close();
    // The open port is gone: the window is asked to close it, and the connection line says so.
    void portLost();
    void showCommunicationError();
    // The open port as the list names it; empty when none is open.
    QString openPort() const;

    // Takes the port used last (unless the simulator is preselected) and whether a returning board
    // is reopened without asking, and remembers the port opened and that answer from now on.
    void rememberIn(RememberedSettings &remembered);
    // Reads the port list again when devices come or go in folder; see DeviceWatch.
    void watchDevices(const QString &folder);
    // Reads the port list again while the port is closed, keeping the selection where it is still
    // listed; a board lost while open that is listed again is offered for reopening (or reopened,
    // once the user said so for good).
    void refreshPorts();

signals:
    // The open port was lost; the window closes it.
    void lost();
    // The returning board is to be opened again.
    void reopenRequested();

private:
    QStringList listedPorts() const;
    void offerReopen(int index);

    BytePort &m_port;
    PortDiscoverer m_discoverPorts;
    RememberedSettings *m_remembered = nullptr;
    QString m_lostItem; // the list item of a port lost while open, until it is back
    bool m_reopenWithoutAsking = false;
};
