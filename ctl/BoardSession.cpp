#include "ctl/BoardSession.h"

#include "ctl/CtlFailure.h"
#include "link/PlatformPorts.h"
#include "link/PortDiscovery.h"
#include "link/PortNames.h"
#include "registers/RegisterReads.h"
#include "registers/RegisterWrites.h"
#include "registers/RegisterText.h"

#ifdef KRV836_HAS_SIMULATOR
#include "sim/PtyBoardServer.h"
#endif

BoardSession::BoardSession(PortChoice choice)
    : m_choice(std::move(choice))
    , m_board(m_port, m_clock)
{
    // An unplugged or hung-up device ends the exchange that waits for it at once.
    QObject::connect(&m_port, &BytePort::deviceLost, &m_board, [this] {
        m_lost = true;
        m_board.closing();
        m_port.close();
    });
}

BoardSession::~BoardSession()
{
    m_board.closing();
    m_port.close();
}

QString BoardSession::chooseDevice()
{
    if (m_choice.simulate) {
#ifdef KRV836_HAS_SIMULATOR
        m_simulator = std::make_shared<PtyBoardServer>();
        if (!m_simulator->start())
            throw CtlFailure{ExitBoard, QStringLiteral("cannot start the simulated board: %1").arg(m_simulator->errorString())};
        return m_simulator->devicePath();
#else
        throw CtlFailure{ExitUsage, QStringLiteral("--simulate needs pseudo-terminals, which this system does not have")};
#endif
    }
    if (!m_choice.port.isEmpty())
        return DeviceOfListedPort(m_choice.port);
    const QStringList ports = DiscoverPlatformPorts({});
    if (ports.isEmpty())
        throw CtlFailure{ExitBoard, QStringLiteral("no serial port found; name the board's port with --port DEVICE or KRV836_PORT")};
    // The window preselects a recognised board's port, and else the first one; a command that
    // would talk to whatever that is says what it found instead.
    const QString preselected = ports[PreselectedPort(ports)];
    if (!IsBoardItem(preselected)) {
        QStringList found;
        for (const QString &item : ports)
            found << PortOfListedItem(item);
        throw CtlFailure{ExitBoard, QStringLiteral("no evaluation board recognised on the ports found (%1); name the "
                                                   "board's port with --port DEVICE or KRV836_PORT")
                                        .arg(found.join(QStringLiteral(", ")))};
    }
    return DeviceOfListedPort(preselected);
}

void BoardSession::open()
{
    if (m_port.isOpen())
        return;
    m_device = chooseDevice();
    if (!m_port.open(m_device))
        throw CtlFailure{ExitBoard, CouldNotOpenPortText(m_device) + QLatin1Char(' ')
                                        + PortOpenFailureText(m_port.lastOpenFailure())};
    m_board.opened(false); // no status poll: every exchange is the command's own
    // The board answers a RAM read one telegram late, whatever telegram comes next, and the
    // last program on this port may have ended with one: a harmless read takes that answer, so
    // that no register read of this command can show a RAM entry as its value.
    read(RegisterAt(Reg::CHIP_VERSION));
}

QString NamedPort(const QString &portOption)
{
    return portOption.isEmpty() ? qEnvironmentVariable("KRV836_PORT") : portOption;
}

QString BoardSession::failureText(const CarriedOut &result) const
{
    if (m_lost)
        return QStringLiteral("the device %1 was lost").arg(PortNameOfDevice(m_device));
    return onDevice(CarriedOutFailureText(result));
}

QString BoardSession::onDevice(const QString &failure) const
{
    return QStringLiteral("%1 on %2").arg(failure, PortNameOfDevice(m_device));
}

uint32_t BoardSession::read(const RegisterInfo &reg)
{
    return readAll({&reg}).front();
}

std::vector<uint32_t> BoardSession::readAll(const std::vector<const RegisterInfo *> &registers)
{
    RegisterReads reads = run(ReadRegisters(m_board.link(), registers));
    if (reads.failed)
        throw CtlFailure{ExitBoard, reads.failureText(failureText(reads.failure))};
    return std::move(reads.words);
}

void BoardSession::write(const RegisterInfo &reg, int32_t value)
{
    const CarriedOut result = run(WriteRegister(m_board.link(), reg, uint32_t(value)));
    if (result.done())
        return;
    // A doubt is about the board's answer, not the line: it names no device.
    const bool doubt = result.outcome == CarriedOut::Outcome::Doubtful && !reg.writeMayRepeat();
    throw CtlFailure{ExitBoard, doubt ? WriteFailureText(reg, result)
                                      : QStringLiteral("write of %1: %2").arg(QString::fromLatin1(reg.name), failureText(result))};
}
