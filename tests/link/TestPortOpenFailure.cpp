#include "Tests.h"

#include "link/Comm32.h"
#include "link/PortOpenFailure.h"
#include "sim/PtyBoardServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(QSerialPort::SerialPortError)
Q_DECLARE_METATYPE(PortOpenReason)

namespace {

const QString PermissionWithDialout = QStringLiteral(
    "Permission denied: install the program's udev rule (krv836-eval package) or add your user to the group "
    "\"dialout\" and log in again.");
const QString InUse = QStringLiteral("The port is in use by another program.");
const QString NotThere = QStringLiteral("The device is not there (unplugged?).");

// Who holds the device while krv836ctl tries to open it.
enum class Holder { Nobody, SerialPort, ExclusiveDescriptor };

// A descriptor of the device with TIOCEXCL set: the kernel refuses every further open of it but
// root's, as a terminal program that takes the line for itself does.
struct ExclusiveHold {
    int fd = -1;
    explicit ExclusiveHold(const QString &path)
        : fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
        if (fd >= 0 && ::ioctl(fd, TIOCEXCL) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~ExclusiveHold()
    {
        if (fd >= 0)
            ::close(fd);
    }
    ExclusiveHold(const ExclusiveHold &) = delete;
    ExclusiveHold &operator=(const ExclusiveHold &) = delete;
};

struct CtlResult {
    int exitCode = -1;
    QString err;
};

// Runs `krv836ctl --port device version`. Root passes by file permissions and by TIOCEXCL, so
// when this test runs as root and the case needs an ordinary user, the program runs as nobody
// (uid and gid 65534, no further groups), from a copy in a directory that user may enter.
CtlResult runCtl(const QString &device, bool asOrdinaryUser, const QTemporaryDir &copyDir)
{
    QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/krv836ctl");
    const QStringList ctlArgs{QStringLiteral("--port"), device, QStringLiteral("version")};
    QProcess process;
    if (asOrdinaryUser && ::geteuid() == 0) {
        const QString copy = copyDir.filePath(QStringLiteral("krv836ctl"));
        if (!QFile::exists(copy) && !QFile::copy(program, copy))
            return {};
        process.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=65534"),
                                                             QStringLiteral("--regid=65534"),
                                                             QStringLiteral("--clear-groups"), copy}
                                                     + ctlArgs);
    } else {
        process.start(program, ctlArgs);
    }
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

void TestPortOpenFailure::classification_data()
{
    QTest::addColumn<QSerialPort::SerialPortError>("error");
    QTest::addColumn<QString>("systemText");
    QTest::addColumn<PortOpenReason>("reason");

    using R = PortOpenReason;
    const QString lockHeld = QSerialPort::tr("Permission error while locking the device");
    const QString noLockDirectory = QSerialPort::tr("Permission error while creating lock file");
    QTest::newRow("no such file") << QSerialPort::DeviceNotFoundError << qt_error_string(ENOENT) << R::Gone;
    QTest::newRow("no such device") << QSerialPort::DeviceNotFoundError << qt_error_string(ENODEV) << R::Gone;
    QTest::newRow("node without its device") << QSerialPort::UnknownError << qt_error_string(ENXIO) << R::Gone;
    QTest::newRow("file permissions") << QSerialPort::PermissionError << qt_error_string(EACCES)
                                      << R::PermissionDenied;
    QTest::newRow("not permitted") << QSerialPort::PermissionError << qt_error_string(EPERM) << R::PermissionDenied;
    QTest::newRow("held with TIOCEXCL") << QSerialPort::PermissionError << qt_error_string(EBUSY) << R::Busy;
    QTest::newRow("lock file held") << QSerialPort::PermissionError << lockHeld << R::Busy;
    QTest::newRow("no lock directory") << QSerialPort::PermissionError << noLockDirectory << R::Other;
    QTest::newRow("busy text, other error") << QSerialPort::UnknownError << qt_error_string(EBUSY) << R::Other;
    QTest::newRow("permission text, other error") << QSerialPort::ResourceError << qt_error_string(EACCES)
                                                  << R::Other;
    QTest::newRow("not a terminal") << QSerialPort::UnsupportedOperationError << qt_error_string(ENOTTY)
                                    << R::Other;
    QTest::newRow("input/output error") << QSerialPort::ResourceError << qt_error_string(EIO) << R::Other;
    QTest::newRow("anything else") << QSerialPort::UnknownError << qt_error_string(ENOMEM) << R::Other;
}

void TestPortOpenFailure::classification()
{
    QFETCH(QSerialPort::SerialPortError, error);
    QFETCH(QString, systemText);
    QFETCH(PortOpenReason, reason);
    QCOMPARE(ClassifyPortOpenFailure(error, systemText), reason);
}

void TestPortOpenFailure::texts_data()
{
    QTest::addColumn<PortOpenReason>("reason");
    QTest::addColumn<QString>("deviceGroup");
    QTest::addColumn<QString>("text");

    QTest::newRow("permission, no group")
        << PortOpenReason::PermissionDenied << QString() << PermissionWithDialout;
    QTest::newRow("permission, the device's group")
        << PortOpenReason::PermissionDenied << QStringLiteral("uucp")
        << QStringLiteral("Permission denied: install the program's udev rule (krv836-eval package) or add your "
                          "user to the group \"uucp\" and log in again.");
    QTest::newRow("busy") << PortOpenReason::Busy << QString() << InUse;
    QTest::newRow("gone") << PortOpenReason::Gone << QString() << NotThere;
    QTest::newRow("other") << PortOpenReason::Other << QString() << QStringLiteral("Input/output error");
}

void TestPortOpenFailure::texts()
{
    QFETCH(PortOpenReason, reason);
    QFETCH(QString, deviceGroup);
    QFETCH(QString, text);
    const PortOpenFailure failure{reason, QStringLiteral("Input/output error"), deviceGroup};
    QCOMPARE(PortOpenFailureText(failure), text);
}

// The message names the port as its user does: Windows' device prefix "\\.\" left out.
void TestPortOpenFailure::messageNamesThePortAsItsUserDoes()
{
    QCOMPARE(CouldNotOpenPortText(QStringLiteral("\\\\.\\COM9")), QStringLiteral("Could not open port \"COM9\"!"));
    QCOMPARE(CouldNotOpenPortText(QStringLiteral("/dev/ttyACM0")), QStringLiteral("Could not open port \"/dev/ttyACM0\"!"));
}

void TestPortOpenFailure::secondPortIsRefusedAsBusy()
{
    PtyBoardServer board;
    QVERIFY2(board.start(), qPrintable(board.errorString()));
    Comm32 first;
    Comm32 second;
    QVERIFY2(first.open(board.devicePath()), qPrintable(first.errorString()));

    QVERIFY(!second.open(board.devicePath()));
    QCOMPARE(second.lastOpenFailure().reason, PortOpenReason::Busy);
    QVERIFY(first.isOpen());

    // The lock goes with the port that held it; a failure is not remembered past a good open.
    first.close();
    QVERIFY2(second.open(board.devicePath()), qPrintable(second.errorString()));
    QVERIFY(second.lastOpenFailure().systemText.isEmpty());
}

void TestPortOpenFailure::missingDeviceIsGone_data()
{
    QTest::addColumn<bool>("hungUp");
    QTest::newRow("hung up") << true;
    QTest::newRow("never there") << false;
}

void TestPortOpenFailure::missingDeviceIsGone()
{
    QFETCH(bool, hungUp);
    PtyBoardServer board;
    QVERIFY2(board.start(), qPrintable(board.errorString()));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString device = dir.filePath(QStringLiteral("ttyUSB9"));
    if (hungUp) {
        board.hangUp();
        device = board.devicePath();
    }
    Comm32 port;
    QVERIFY(!port.open(device));
    QCOMPARE(port.lastOpenFailure().reason, PortOpenReason::Gone);
}

void TestPortOpenFailure::anotherProgramIsTold_data()
{
    QTest::addColumn<Holder>("holder");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("deviceGroupTty");
    QTest::addColumn<bool>("asOrdinaryUser");
    QTest::addColumn<QString>("reason");

    // The lock file stops even root, which TIOCEXCL would let through.
    QTest::newRow("held by this process's serial port")
        << Holder::SerialPort << 0666 << false << false << InUse;
    QTest::newRow("held with TIOCEXCL") << Holder::ExclusiveDescriptor << 0666 << false << true << InUse;
    QTest::newRow("no access at all") << Holder::Nobody << 0 << false << true << PermissionWithDialout;
    QTest::newRow("open to its group")
        << Holder::Nobody << 0660 << true << true
        << QStringLiteral("Permission denied: install the program's udev rule (krv836-eval package) or add your "
                          "user to the group \"tty\" and log in again.");
}

void TestPortOpenFailure::anotherProgramIsTold()
{
    QFETCH(Holder, holder);
    QFETCH(int, mode);
    QFETCH(bool, deviceGroupTty);
    QFETCH(bool, asOrdinaryUser);
    QFETCH(QString, reason);

    PtyBoardServer board;
    QVERIFY2(board.start(), qPrintable(board.errorString()));
    const QString device = board.devicePath();
    const QByteArray path = QFile::encodeName(device);
    if (deviceGroupTty) {
        // Only root may give the device to a group it is not in itself, and krv836ctl would run
        // as a member of any group an ordinary user could give it.
        if (::geteuid() != 0)
            QSKIP("giving the device to a group of its own needs root");
        const group *tty = ::getgrnam("tty");
        QVERIFY(tty);
        QCOMPARE(::chown(path.constData(), uid_t(-1), tty->gr_gid), 0);
    }
    QCOMPARE(::chmod(path.constData(), mode_t(mode)), 0);

    Comm32 port;
    std::unique_ptr<ExclusiveHold> exclusive;
    if (holder == Holder::SerialPort)
        QVERIFY2(port.open(device), qPrintable(port.errorString()));
    if (holder == Holder::ExclusiveDescriptor) {
        exclusive = std::make_unique<ExclusiveHold>(device);
        QVERIFY(exclusive->fd >= 0);
    }

    QTemporaryDir copyDir;
    QVERIFY(copyDir.isValid());
    QVERIFY(QFile::setPermissions(copyDir.path(), QFile::permissions(copyDir.path()) | QFile::ReadOther
                                                      | QFile::ExeOther));
    const CtlResult result = runCtl(device, asOrdinaryUser, copyDir);
    QCOMPARE(result.err, QStringLiteral("krv836ctl: Could not open port \"%1\"! %2\n").arg(device, reason));
    QCOMPARE(result.exitCode, 2);
}
