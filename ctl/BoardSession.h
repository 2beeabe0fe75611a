// The board as krv836ctl talks to it: the port the window would open (or the one named, or a
// simulated board), opened with the window's settings, and the program's one way of talking to
// the board (Board, without the status poll): each exchange a job run to its end, one at a time,
// a reply within 1000 ms, status 100 meaning carried out. A failed exchange becomes a CtlFailure
// with exit status 2 that names what was being done.
#pragma once

#include "board/Board.h"
#include "link/Comm32.h"
#include "link/MillisecondClock.h"
#include "registers/RegisterMap.h"

#include <QString>
#include <memory>
#include <vector>

class PtyBoardServer;

struct PortChoice {
    QString port;      // as the window lists it (a name, a device path); empty: the board's port if one is recognised
    bool simulate = false;
};

// The port a command names: --port, else the environment variable KRV836_PORT; empty for neither.
QString NamedPort(const QString &portOption);

class BoardSession {
public:
    explicit BoardSession(PortChoice choice);
    ~BoardSession();

    // Opens the port once; throws a CtlFailure when there is none or it will not open. Without a
    // port named, the port of a recognised board (by its USB IDs, or the simulator); where no
    // port holds one, the failure lists the ports found rather than trying one of them.
    void open();
    const QString &device() const { return m_device; }
    BoardLink &link() { return m_board.link(); }

    // Runs a job on the board to its end; what it throws passes on.
    template <typename T>
    T run(LinkTask<T> job)
    {
        return m_board.run(std::move(job));
    }
    uint32_t read(const RegisterInfo &reg);
    // Reads them in order, confirmed together: one listening for all of them.
    std::vector<uint32_t> readAll(const std::vector<const RegisterInfo *> &registers);
    // A write confirmed; one that may not be repeated is sent once, and its doubt is a failure.
    void write(const RegisterInfo &reg, int32_t value);

    // Why an exchange failed, in words, naming the device.
    QString failureText(const CarriedOut &result) const;
    // A link failure's text with the device it happened on: "no reply within 1000 ms on /dev/ttyUSB0".
    QString onDevice(const QString &failure) const;

private:
    QString chooseDevice();

    PortChoice m_choice;
    QString m_device;
    Comm32 m_port;
    SteadyMillisecondClock m_clock;
    Board m_board;
    // Shared, not unique: its deleter is made where the simulator is, so a build without one
    // (Windows) destroys the empty pointer without the type ever being complete.
    std::shared_ptr<PtyBoardServer> m_simulator;
    bool m_lost = false;
};
