// Soak of the board link under faults: the program's main window (offscreen), its serial port,
// board and link against the simulated board on a pseudo-terminal, paced like a 115200-baud
// line, whose replies meet a random fault with a set probability. Round after round: the status
// poll alone, Sends of X_ACTUAL (a write that may not be repeated) and of V_MAX (one that may),
// more of them with every reply doubled (so that writes meet doubt), a RAM read and a RAM
// write, until the board has served the asked number of requests.
//
// Three boards: one that fills reply checksum and address byte and echoes the RAM entry index
// and the data written; one that fills checksum and address byte and echoes nothing; one that
// fills nothing. The filled board meets every kind of fault. The two that echo nothing meet no
// lost or late reply, nor a corrupted one (which is lost as well): when a doubled reply comes
// just as a request's own reply is lost, nothing in such a board's bytes tells them apart.
//
// Each board's clean RAM read and write are timed first, without faults; the faulted ones are
// set against them. What must never happen is counted, and makes the soak exit 1: a value shown,
// read or confirmed that the board does not hold, an operation that did not do its work and
// reported nothing, a stretch of more than 2.5 s with no request heard (or a job that does not
// end), and a write that may not be repeated reaching the board twice for one Send (the board's
// record of every request tells).
//
//   krv836-bench-soak [EXCHANGES=20000] [PROBABILITY=0.03] [SEED=1] [--boards filled,noecho,unfilled]
#include "link/EventDispatcher.h"
#include "SoakFigures.h"

#include "app/Eval836Main.h"
#include "board/Board.h"
#include "link/Comm32.h"
#include "ram/RamTable.h"
#include "ram/ui/RamPage.h"
#include "registers/RegisterMap.h"
#include "registers/StatusPoll.h"
#include "registers/ui/RegisterPage.h"
#include "sim/PtyBoardServer.h"
#include "text/Eval836Utils.h"
#include "widgets/IntSpinEdit.h"
#include "widgets/KRVLMsgBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLoggingCategory>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>

namespace {

using Fault = PtyBoardServer::Fault;
using Served = PtyBoardServer::Served;

constexpr int64_t HangMs = 2500;
constexpr int SendsPerRound = 50; // of each register
// Besides, while faults are on, Sends with every reply doubled: on a board that echoes no data
// written, a doubled reply that comes while the link listens puts the write in doubt.
constexpr int DoubtedSendsPerRound = 10; // of each register
constexpr int CleanJobLimitMs = 120000;

const char *faultName(Fault fault)
{
    static const char *const names[] = {"none",   "drop",       "late",         "duplicate",    "split",
                                        "stray", "bad status", "bad checksum", "wrong address"};
    return names[int(fault)];
}

void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Passes over RAM entries that a transfer took again, as the link's debug log tells them.
int g_readPassesAgain = 0;
int g_writePassesAgain = 0;
QtMessageHandler g_defaultHandler = nullptr;

void countPassesAgain(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (qstrcmp(context.category, "krv836.link") != 0) {
        g_defaultHandler(type, context, message);
        return;
    }
    if (message.contains(QLatin1String(" taken again"))) {
        g_readPassesAgain += message.startsWith(QLatin1String("RAM read"));
        g_writePassesAgain += message.startsWith(QLatin1String("RAM write"));
    }
}

struct BoardKind {
    const char *name;
    BoardModel::ReplyFilling filling;
    std::vector<Fault> faults; // the kinds its replies meet; all when empty
};

const std::vector<BoardKind> &boardKinds()
{
    static const std::vector<Fault> unlost{Fault::Duplicate, Fault::Split, Fault::Stray, Fault::BadStatus};
    static const std::vector<BoardKind> kinds{{"filled", BoardModel::ReplyFilling{}, {}},
                                              {"noecho", BoardModel::NoEcho, unlost},
                                              {"unfilled", BoardModel::Unfilled, unlost}};
    return kinds;
}

// How a job the soak started by a click ended.
struct JobEnd {
    bool started = false;
    double ms = 0;          // from the click to the job's end
    QString message;        // the dialog that reported it, if any
    std::vector<Served> frames; // the requests the board served for it
};

class Soak {
public:
    Soak(const BoardKind &kind, uint64_t exchanges, double probability, uint32_t seed)
        : m_kind(kind)
        , m_target(exchanges)
        , m_probability(probability)
        , m_seed(seed)
    {
        m_figures.board = kind.name;
        m_figures.probability = probability;
    }

    // false when the board or the window could not be brought up.
    bool run();
    const SoakFigures &figures() const { return m_figures; }

private:
    bool open();
    void prepareBoard();
    void watchPoll();
    void watchDialogs();
    void watchForHangs();

    // Clicks handler and runs the event loop until the job it started has ended and its failure,
    // if any, has been reported; a job that outlives limitMs is a hang, ended by closing the port.
    JobEnd runJob(void (TFormEval836Main::*handler)(), int limitMs, const char *what);
    void send(const RegisterInfo &reg);
    // measured: a faulted read or write, counted in the table; else a clean one, timed only.
    void ramRead(bool measured);
    void ramWrite(bool measured);
    void countFaults(const std::vector<Served> &frames);
    // A transfer that reported a failure: what its frames met, for the reader to follow up.
    void describeFailure(const char *what, const JobEnd &end) const;
    int jobLimitMs(double cleanMs) const;
    template <typename Read>
    auto onModel(Read read)
    {
        decltype(read(std::declval<BoardModel &>())) value{};
        m_server.withModel([&](BoardModel &model) { value = read(model); });
        return value;
    }

    const BoardKind &m_kind;
    uint64_t m_target;
    double m_probability;
    uint32_t m_seed;
    PtyBoardServer m_server;
    Comm32 m_port;
    std::unique_ptr<TFormEval836Main> m_form;
    SoakFigures m_figures;
    const char *m_phase = "start"; // what runs, for a hang's report

    QString m_lastMessage;
    int32_t m_sendValue = 1000;
    uint32_t m_writeRound = 0;
    // While a Send runs, a polled register may show what it held before the write.
    std::map<uint8_t, uint32_t> m_beforeSend;
};

bool Soak::run()
{
    m_server.setPaced(true);
    m_server.withModel([this](BoardModel &model) { model.setReplyFilling(m_kind.filling); });
    if (!m_server.start()) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(m_server.errorString()));
        return false;
    }
    prepareBoard();
    const QStringList ports{m_server.devicePath() + QStringLiteral(" Eval-836 board simulator")};
    m_form = std::make_unique<TFormEval836Main>(&m_port, nullptr, [ports] { return ports; });
    m_form->show();
    watchPoll();
    watchDialogs();
    watchForHangs();
    m_server.setRecording(true);
    if (!open())
        return false;

    QElapsedTimer wall;
    wall.start();
    ramRead(false);
    ramWrite(false);
    m_server.setRandomFaultKinds(m_kind.faults);
    m_server.setRandomFaults(m_probability, m_seed);
    const uint64_t servedBefore = m_server.framesServed();
    const RegisterInfo &counter = RegisterAt(Reg::X_ACTUAL);
    const RegisterInfo &speed = RegisterAt(Reg::V_MAX);
    for (int round = 1; m_server.framesServed() - servedBefore < m_target; ++round) {
        if (!m_port.isOpen() && !open())
            return false;
        m_phase = "poll";
        pump(400);
        for (int i = 0; i < SendsPerRound; ++i) {
            send(counter);
            send(speed);
            m_phase = "poll";
            pump(20);
        }
        if (m_probability > 0) {
            m_server.setRandomFaultKinds({Fault::Duplicate});
            m_server.setRandomFaults(1, m_seed + uint32_t(round));
            for (int i = 0; i < DoubtedSendsPerRound; ++i) {
                send(counter);
                send(speed);
                m_phase = "poll";
                pump(20);
            }
            m_server.setRandomFaultKinds(m_kind.faults);
            m_server.setRandomFaults(m_probability, m_seed + uint32_t(round));
        }
        ramRead(true);
        ramWrite(true);
        countFaults(m_server.takeServed());
        std::printf("%s, round %d: %llu exchanges served, %.0f s\n", m_kind.name, round,
                    (unsigned long long)(m_server.framesServed() - servedBefore), wall.elapsed() / 1e3);
        std::fflush(stdout);
    }
    m_figures.exchanges = m_server.framesServed() - servedBefore;
    m_server.setRandomFaults(0);
    m_form->BtnCloseClick();
    m_figures.seconds = wall.elapsed() / 1e3;
    std::printf("%s: faults met:", m_kind.name);
    for (int kind = 1; kind < PtyBoardServer::FaultKinds; ++kind)
        std::printf(" %s %llu%s", faultName(Fault(kind)), (unsigned long long)m_figures.faults[kind],
                    kind + 1 < PtyBoardServer::FaultKinds ? "," : "\n");
    return true;
}

bool Soak::open()
{
    m_form->BtnOpenClick();
    // The poll has read the chip's version once the connection line shows it.
    QElapsedTimer waited;
    waited.start();
    while (m_form->StaticConnection->text().isEmpty() && waited.elapsed() < 5000)
        pump(20);
    if (!m_port.isOpen() || m_form->StaticConnection->text().isEmpty()) {
        std::fprintf(stderr, "%s: the board did not answer on %s\n", m_kind.name, qPrintable(m_server.devicePath()));
        return false;
    }
    return true;
}

void Soak::prepareBoard()
{
    // Registers that stand still, each with a value of its own; velocity mode with V_TARGET 0
    // keeps the motor where it is, whatever X_ACTUAL and V_MAX are set to.
    m_server.withModel([](BoardModel &model) {
        for (uint8_t address : {Reg::X_ACTUAL, Reg::X_ENC, Reg::ENC_LATCH, Reg::X_LATCH, Reg::VENC_US_POS,
                                Reg::PID_V_ACTUAL, Reg::MICROSTEP_ADDR, Reg::SWITCH_MODE, Reg::SEQ_MODE,
                                Reg::DRIVER_STATUS_FLAGS, Reg::INTERRUPT_FLAG, Reg::ENC_STATUS, Reg::SWITCH_STATUS})
            model.setReg(address, 0x1000u * address + 0x5A);
        model.setReg(Reg::V_TARGET, 0);
        model.setReg(Reg::MODE, BoardModel::Velocity);
        for (int entry = 0; entry < RamEntries; ++entry)
            model.setRam(entry, uint16_t((entry * 2654435761u) >> 20));
    });
}

void Soak::watchPoll()
{
    QObject::connect(&m_form->poll(), &StatusPoll::entryRead, [this](int index, uint32_t word) {
        const uint8_t address = m_form->poll().entry(index).Address;
        const uint32_t truth = onModel([address](BoardModel &model) { return model.reg(address); });
        ++m_figures.polledValues;
        const auto before = m_beforeSend.find(address);
        if (word == truth || (before != m_beforeSend.end() && word == before->second))
            return;
        ++m_figures.wrongShown;
        std::printf("  %s: wrong value shown: register %02X shows %08X, the board holds %08X\n", m_kind.name, address,
                    word, truth);
    });
}

void Soak::watchDialogs()
{
    auto *timer = new QTimer(m_form.get());
    QObject::connect(timer, &QTimer::timeout, [this] {
        if (auto *form = qobject_cast<TMessageForm *>(QApplication::activeModalWidget())) {
            m_lastMessage = form->Message->text();
            form->done(1);
        }
    });
    timer->start(2);
}

void Soak::watchForHangs()
{
    auto *timer = new QTimer(m_form.get());
    auto quiet = std::make_shared<QElapsedTimer>();
    quiet->start();
    QObject::connect(timer, &QTimer::timeout, [this, quiet, frames = uint64_t(0), counted = false]() mutable {
        if (m_server.framesServed() != frames || !m_port.isOpen()) {
            frames = m_server.framesServed();
            quiet->restart();
            counted = false;
        } else if (quiet->elapsed() > HangMs && !counted) {
            ++m_figures.hangs;
            counted = true;
            std::printf("  %s: hang: no request for %lld ms during %s\n", m_kind.name, (long long)quiet->elapsed(),
                        m_phase);
        }
    });
    timer->start(20);
}

JobEnd Soak::runJob(void (TFormEval836Main::*handler)(), int limitMs, const char *what)
{
    countFaults(m_server.takeServed());
    m_lastMessage.clear();
    m_phase = what;
    JobEnd end;
    QElapsedTimer clock;
    clock.start();
    (m_form.get()->*handler)();
    Board &board = m_form->board();
    end.started = board.jobRunning();
    if (end.started) {
        QEventLoop loop;
        QObject::connect(&board, &Board::jobRunningChanged, &loop, [&](bool running) {
            if (running)
                return;
            end.ms = clock.nsecsElapsed() / 1e6;
            end.frames = m_server.takeServed();
            loop.quit();
        });
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [&] {
            ++m_figures.hangs;
            std::printf("  %s: hang: %s did not end within %d ms; the port is closed\n", m_kind.name, what, limitMs);
            m_form->BtnCloseClick();
        });
        limit.start(limitMs);
        loop.exec();
    }
    // A failure is reported from the job's end, through a dialog that the soak closes.
    pump(5);
    end.message = m_lastMessage;
    countFaults(end.frames);
    m_phase = "poll";
    return end;
}

void Soak::send(const RegisterInfo &reg)
{
    m_form->PageControl->setCurrentIndex(PageRampGen);
    RegisterPage *page = m_form->RegisterPages[PageRampGen];
    for (QRadioButton *radio : page->findChildren<QRadioButton *>())
        if (radio->text() == QLatin1String(reg.name))
            radio->click();
    const RegisterRow *row = nullptr;
    for (const RegisterRow &r : page->layout().rows)
        if (r.address == reg.address)
            row = &r;
    const int32_t value = ++m_sendValue;
    page->findChild<IntSpinEdit *>(QLatin1String(row->editors[0]))->setValue(value);
    for (const PollEntry &entry : PollTable())
        m_beforeSend[entry.Address] = onModel([&entry](BoardModel &model) { return model.reg(entry.Address); });

    const JobEnd end = runJob(&TFormEval836Main::BtnSendClick, 10000, reg.name);
    m_beforeSend.clear();
    ++m_figures.sends;
    if (!end.message.isEmpty())
        ++m_figures.sendMessages[end.message.toStdString()];
    int written = 0;
    for (const Served &s : end.frames)
        written += s.request[TelegramIndex] == WriteAddressByte(reg.address) && FrameData(s.request.data()) == uint32_t(value);
    if (written > 1)
        ++m_figures.sentAgain[reg.name];
    if (!reg.writeMayRepeat() && written > 1) {
        ++m_figures.writesSentTwice;
        std::printf("  %s: %s = %d reached the board %d times for one Send\n", m_kind.name, reg.name, value, written);
    }
    const uint32_t held = onModel([&reg](BoardModel &model) { return model.reg(reg.address); });
    if (end.started && end.message.isEmpty() && held != uint32_t(value)) {
        ++m_figures.wrongSends;
        std::printf("  %s: Send of %s = %d reported no failure, the board holds %d\n", m_kind.name, reg.name, value,
                    int32_t(held));
    }
    if (!end.started) {
        ++m_figures.unreported;
        std::printf("  %s: Send of %s did not start\n", m_kind.name, reg.name);
    }
}

int Soak::jobLimitMs(double cleanMs) const
{
    // Far past any recovery: a job still running then is held up for good.
    return cleanMs > 0 ? int(10 * cleanMs) + 60000 : CleanJobLimitMs;
}

void Soak::ramRead(bool measured)
{
    m_form->PageControl->setCurrentIndex(PageRAM);
    RamPage *page = m_form->TabRAMPage;
    page->setCellTexts(QStringList(RamEntries, QString()));
    const int passesBefore = g_readPassesAgain;
    const JobEnd end = runJob(&TFormEval836Main::BtnRAMReadClick, jobLimitMs(m_figures.cleanReadMs), "RAM read");
    // Every cell the read filled must hold the board's value; a complete read fills them all.
    const QStringList cells = page->cellTexts();
    int filled = 0;
    int wrong = 0;
    for (int entry = 0; entry < RamEntries; ++entry) {
        if (cells[entry].isEmpty())
            continue;
        ++filled;
        const uint16_t truth = onModel([entry](BoardModel &model) { return model.ram(entry); });
        wrong += cells[entry] != HexText(truth, 3);
    }
    m_figures.cellsChecked += uint64_t(filled);
    m_figures.wrongCells += uint64_t(wrong);
    if (wrong > 0)
        std::printf("  %s: RAM read filled %d cells with values the board does not hold\n", m_kind.name, wrong);
    const bool complete = end.started && filled == RamEntries;
    if (!complete && end.message.isEmpty()) {
        ++m_figures.unreported;
        std::printf("  %s: RAM read filled %d of %d cells and reported nothing\n", m_kind.name, filled, RamEntries);
    }
    if (!end.message.isEmpty())
        describeFailure("RAM read", end);
    if (!measured) {
        m_figures.cleanReadMs = end.ms;
        g_readPassesAgain = passesBefore;
        return;
    }
    ++m_figures.reads;
    m_figures.readsComplete += complete;
    m_figures.readMs.push_back(end.ms);
    m_figures.ramReadFrames += end.frames.size();
    m_figures.readPassesAgain += g_readPassesAgain - passesBefore;
}

void Soak::ramWrite(bool measured)
{
    m_form->PageControl->setCurrentIndex(PageRAM);
    RamPage *page = m_form->TabRAMPage;
    ++m_writeRound;
    RamValues values{};
    QStringList cells;
    for (int entry = 0; entry < RamEntries; ++entry) {
        values[size_t(entry)] = uint16_t((uint32_t(entry) * 40503u + m_writeRound * 977u) & 0xFFF);
        cells << HexText(values[size_t(entry)], 3);
    }
    page->setCellTexts(cells);
    const int passesBefore = g_writePassesAgain;
    const JobEnd end = runJob(&TFormEval836Main::BtnRAMWriteClick, jobLimitMs(m_figures.cleanWriteMs), "RAM write");
    // A write that reported nothing must have stored every entry.
    const bool reported = !end.message.isEmpty();
    int differing = 0;
    for (int entry = 0; entry < RamEntries; ++entry)
        differing += onModel([entry](BoardModel &model) { return model.ram(entry); }) != values[size_t(entry)];
    if (!reported && (differing > 0 || !end.started)) {
        ++m_figures.unreported;
        std::printf("  %s: RAM write reported nothing, %d entries differ on the board\n", m_kind.name, differing);
    }
    if (reported)
        describeFailure("RAM write", end);
    if (!measured) {
        m_figures.cleanWriteMs = end.ms;
        g_writePassesAgain = passesBefore;
        return;
    }
    ++m_figures.writes;
    m_figures.writesComplete += end.started && !reported;
    m_figures.writeMs.push_back(end.ms);
    m_figures.writePassesAgain += g_writePassesAgain - passesBefore;
}

void Soak::countFaults(const std::vector<Served> &frames)
{
    for (const Served &s : frames)
        ++m_figures.faults[int(s.fault)];
}

void Soak::describeFailure(const char *what, const JobEnd &end) const
{
    std::array<int, PtyBoardServer::FaultKinds> met{};
    size_t last = 0;
    for (size_t i = 0; i < end.frames.size(); ++i)
        if (end.frames[i].fault != Fault::None) {
            ++met[int(end.frames[i].fault)];
            last = i + 1;
        }
    std::printf("  %s: %s reported \"%s\" after %zu frames, %.1f s; its replies met", m_kind.name, what,
                qPrintable(end.message), end.frames.size(), end.ms / 1e3);
    for (int kind = 1; kind < PtyBoardServer::FaultKinds; ++kind)
        if (met[kind])
            std::printf(" %s %d", faultName(Fault(kind)), met[kind]);
    if (last)
        std::printf("; the last on frame %zu (%s)", last, faultName(end.frames[last - 1].fault));
    std::printf("\n");
}

struct Settings {
    uint64_t exchanges = 20000;
    double probability = 0.03;
    uint32_t seed = 1;
    std::vector<const BoardKind *> boards;
};

// The numbers in order, and --boards anywhere; false on anything else.
bool parse(const QStringList &args, Settings &settings)
{
    int position = 0;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--boards") && i + 1 < args.size()) {
            for (const QString &name : args[++i].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const auto kind = std::find_if(boardKinds().begin(), boardKinds().end(),
                                               [&](const BoardKind &k) { return name == QLatin1String(k.name); });
                if (kind == boardKinds().end())
                    return false;
                settings.boards.push_back(&*kind);
            }
            continue;
        }
        bool ok = false;
        switch (position++) {
        case 0:
            settings.exchanges = args[i].toULongLong(&ok);
            break;
        case 1:
            settings.probability = args[i].toDouble(&ok);
            ok = ok && settings.probability >= 0 && settings.probability <= 1;
            break;
        case 2:
            settings.seed = args[i].toUInt(&ok);
            break;
        }
        if (!ok)
            return false;
    }
    if (settings.boards.empty())
        for (const BoardKind &kind : boardKinds())
            settings.boards.push_back(&kind);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ChooseEventDispatcher(); // as the program does
    QApplication app(argc, argv);
    Settings settings;
    if (!parse(app.arguments(), settings)) {
        std::fprintf(stderr, "usage: %s [EXCHANGES=20000] [PROBABILITY=0.03] [SEED=1] [--boards filled,noecho,unfilled]\n",
                     argv[0]);
        return 2;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("krv836.link.info=true"));
    g_defaultHandler = qInstallMessageHandler(countPassesAgain);

    QElapsedTimer wall;
    wall.start();
    std::vector<SoakFigures> figures;
    for (const BoardKind *kind : settings.boards) {
        g_readPassesAgain = g_writePassesAgain = 0;
        Soak soak(*kind, settings.exchanges, settings.probability, settings.seed);
        if (!soak.run())
            return 1;
        figures.push_back(soak.figures());
    }
    std::printf("\nsoak: %llu exchanges a board, fault probability %.3f, seed %u, paced like 115200 baud; %.0f s\n",
                (unsigned long long)settings.exchanges, settings.probability, settings.seed, wall.elapsed() / 1e3);
    PrintSoakTable(figures, RamEntries);
    const bool sound = std::all_of(figures.begin(), figures.end(), [](const SoakFigures &f) { return f.sound(); });
    return sound ? 0 : 1;
}
