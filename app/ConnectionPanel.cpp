#include "app/ConnectionPanel.h"

#include "link/BytePort.h"
#include "link/Comm32.h"
#include "link/DeviceWatch.h"
#include "link/PortDiscovery.h"
#include "link/PortNames.h"
#include "link/PortSelection.h"
#include "settings/RememberedSettings.h"
#include "widgets/Application.h"
#include "widgets/KRVLMsgBox.h"
#include "widgets/PortComboBox.h"
#include "widgets/WidgetBuilding.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

ConnectionPanel::ConnectionPanel(QWidget *window, BytePort &port, PortDiscoverer discoverPorts)
    : GrpInterface(
          Placed(new QGroupBox(QStringLiteral(" Interface "), window), "GrpInterface", 8, 8, 417, 89))
    , CbComPort(Placed(new PortComboBox(GrpInterface), "CbComPort", 97, 24, 224, 21))
    , BtnOpen(Placed(new QPushButton(QStringLiteral("&Open"), GrpInterface), "BtnOpen", 16, 22, 75, 25))
    , BtnClose(Placed(new QPushButton(QStringLiteral("&Close"), GrpInterface), "BtnClose", 327, 22, 75, 25))
    , StaticConnection(Placed(SunkenLabel(GrpInterface), "StaticConnection", 16, 60, 386, 17))
    , m_port(port)
    , m_discoverPorts(std::move(discoverPorts))
{
    BtnClose->setEnabled(false);
    connect(static_cast<PortComboBox *>(CbComPort), &PortComboBox::aboutToShowPopup, this,
            [this] { RunHandler([this] { refreshPorts(); }); });
    connect(&m_port, &BytePort::deviceLost, this, [this] { RunHandler([this] { portLost(); }); });
}

QString ConnectionPanel::communicationErrorText()
{
    return QStringLiteral("Communication error!");
}

void ConnectionPanel::listPorts()
{
    const QStringList ports = m_discoverPorts ? m_discoverPorts() : QStringList();
    CbComPort->addItems(ports);
    CbComPort->setCurrentIndex(PreselectedPort(ports)); // the board's port
}

bool ConnectionPanel::open()
{
    const QString device = DeviceOfListedPort(CbComPort->currentText());
    if (!m_port.open(device)) {
        QString message = CouldNotOpenPortText(device);
        if (const auto *serial = qobject_cast<const Comm32 *>(&m_port))
            message += QLatin1Char('\r') + PortOpenFailureText(serial->lastOpenFailure());
        ShowOkMessage(message);
        return false;
    }
    m_lostItem.clear();
    if (m_remembered)
        m_remembered->setLastPort(PortOfListedItem(CbComPort->currentText()));
    BtnOpen->setEnabled(false);
    CbComPort->setEnabled(false);
    BtnClose->setEnabled(true);
    return true;
}

void ConnectionPanel::close()
{
    m_port.close();
    BtnClose->setEnabled(false);
    CbComPort->setEnabled(true);
    BtnOpen->setEnabled(true);
}

void ConnectionPanel::portLost()
{
    if (!m_port.isOpen())
        return;
    m_lostItem = CbComPort->currentText();
    emit lost();
    showCommunicationError();
}

void ConnectionPanel::showCommunicationError()
{
    StaticConnection->setText(communicationErrorText());
}

QString ConnectionPanel::openPort() const
{
    return m_port.isOpen() ? PortOfListedItem(CbComPort->currentText()) : QString();
}

void ConnectionPanel::rememberIn(RememberedSettings &remembered)
{
    m_remembered = &remembered;
    m_reopenWithoutAsking = remembered.reopenWithoutAsking();
    // The simulator is listed only when asked for (--simulate), so it wins over the port used last:
    // SimulatorPortItem of no device is the label that ends its item.
    const bool simulatorPreselected = CbComPort->currentText().endsWith(SimulatorPortItem(QString()));
    if (const QString port = remembered.lastPort();
        !port.isEmpty() && CbComPort->count() > 0 && !simulatorPreselected)
        CbComPort->setCurrentIndex(KeptSelection(listedPorts(), port));
}

void ConnectionPanel::watchDevices(const QString &folder)
{
    auto *watch = new DeviceWatch(folder, 2000, this);
    connect(watch, &DeviceWatch::devicesChanged, this, [this] { RunHandler([this] { refreshPorts(); }); });
}

void ConnectionPanel::refreshPorts()
{
    if (m_port.isOpen() || !m_discoverPorts)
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

QStringList ConnectionPanel::listedPorts() const
{
    QStringList items;
    for (int i = 0; i < CbComPort->count(); ++i)
        items << CbComPort->itemText(i);
    return items;
}

void ConnectionPanel::offerReopen(int index)
{
    CbComPort->setCurrentIndex(index);
    if (!m_reopenWithoutAsking) {
        const int answer = ShowMessageBox(QStringLiteral("The board is back on \"%1\".\rReopen the port?")
                                              .arg(PortNameOfDevice(DeviceOfListedPort(CbComPort->currentText()))),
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
    emit reopenRequested();
}
