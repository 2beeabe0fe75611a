// Soak test of the board link under faults: the program's main window, its serial port and link
// against the simulated board on a pseudo-terminal, whose replies meet a random fault (lost,
// late past 1 s, doubled later, split, after stray bytes, bad status, bad checksum, wrong
// address) with a set probability. The status poll runs between a register Send, a RAM read and
// a RAM write, round after round, until the board has served the asked number of requests.
//
// It counts what must never happen: a value shown or stored that is not the board's, a failed
// exchange reported as success, an operation that hangs. The board's registers stand still, so
// every polled value can be checked against it at any time.
//
// It runs twice: against a board that fills reply checksum and address byte and echoes the RAM
// entry index, and against one that fills none of them, each until the board has served the
// asked number. Every other RAM read meets only faults that lose no reply (doubled, split, stray
// bytes or frames), so that reads complete and their re-reads show. The board that fills nothing
// meets no lost or late reply at all: when a late or doubled reply to another request comes and
// the request's own reply is lost, nothing in the bytes tells them apart (its replies cannot
// meet a bad checksum or a wrong address either, having neither).
//
//   krv836-bench-soak [exchanges=10000] [fault probability=0.03] [seed=1]
#include "link/EventDispatcher.h"
#include "app/Eval836Main.h"
#include "link/BoardLink.h"
#include "link/Comm32.h"
#include "ram/ui/RamPage.h"
#include "ram/RamTable.h"
#include "registers/RegisterMap.h"
#include "registers/ui/RegisterPage.h"
#include "registers/StatusPoll.h"
#include "sim/PtyBoardServer.h"
#include "widgets/IntSpinEdit.h"
#include "widgets/KRVLMsgBox.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QButtonGroup>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <set>

namespace {

using Fault = PtyBoardServer::Fault;

// A reply that met one of these never reached the program as a good answer in time.
bool failsTheExchange(Fault fault)
{
    return fault == Fault::Drop || fault == Fault::Late || fault == Fault::BadStatus || fault == Fault::BadChecksum
           || fault == Fault::WrongAddress;
}

const char *faultName(Fault fault)
{
    static const char *const names[] = {"none",   "drop",       "late",         "duplicate", "split",
                                        "stray", "bad status", "bad checksum", "wrong address"};
    return names[int(fault)];
}

void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Blocks that a RAM transfer read or wrote again, as the link's debug log tells them.
int g_passesRepeated = 0;
QtMessageHandler g_defaultHandler = nullptr;

void countRepeats(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (qstrcmp(context.category, "krv836.link") == 0) {
        g_passesRepeated += message.contains(QLatin1String(" again"));
        return;
    }
    g_defaultHandler(type, context, message);
}

class Soak {
public:
    Soak(uint64_t exchanges, double probability, uint32_t seed, const char *board, BoardModel::ReplyFilling filling)
        : m_target(exchanges)
        , m_probability(probability)
        , m_seed(seed)
        , m_boardName(board)
        , m_filling(filling)
    {
    }

    bool run();

private:
    void prepareBoard();
    void watchPoll();
    void watchDialogs();
    // Each operation checks its own outcome against what the board did and saw.
    void send();
    void ramRead();
    void ramWrite();
    // The faults the board's replies met since the last call, one per request served.
    std::vector<PtyBoardServer::Served> served() { return m_board.takeServed(); }
    // Counts them; true when a request to addressByte met one that fails its exchange.
    bool countFaults(uint8_t addressByte);
    // The same for the requests of a RAM read, whatever their address.
    bool countRamReadFaults();
    // Runs a click handler; true when it reported "Communication error!" in a dialog.
    bool clickReportsFailure(void (TFormEval836Main::*handler)());
    // An operation's outcome against the truth: failed, when a reply it needed met a fault;
    // complete, when it did all its work.
    void tally(bool failed, bool reportedFailure, bool complete, const char *operation);
    // Counts a stretch of more than HangMs in which the board heard no request.
    void watchForHangs();
    static constexpr int64_t HangMs = 2500;
    template <typename Operation>
    void timed(Operation operation);
    void report(double seconds) const;

    PtyBoardServer m_board;
    Comm32 m_port;
    std::unique_ptr<TFormEval836Main> m_form;
    uint64_t m_target;
    double m_probability;
    uint32_t m_seed;
    const char *m_boardName;
    BoardModel::ReplyFilling m_filling;
    std::vector<Fault> m_kinds; // of the random faults; all by default

    QString m_lastMessage; // the text of the last dialog, which the soak closes at once
    int32_t m_sendValue = 1000;
    uint32_t m_writeRound = 0;

    uint64_t m_pollValues = 0;
    uint64_t m_wrongShown = 0;
    uint64_t m_cellsChecked = 0;
    uint64_t m_wrongCells = 0;
    uint64_t m_storedChecked = 0;
    uint64_t m_wrongStored = 0;
    uint64_t m_unreported = 0;
    uint64_t m_reportedFailures = 0;
    uint64_t m_falseAlarms = 0; // a failure reported where every reply came good
    uint64_t m_operations = 0;
    uint64_t m_hangs = 0;
    uint64_t m_ramReads = 0;
    uint64_t m_ramReadsComplete = 0;
    std::array<uint64_t, PtyBoardServer::FaultKinds> m_ramReadFaults{}; // met by replies during RAM reads
    int64_t m_longestOperationMs = 0;
    QString m_longestOperation;
    std::array<uint64_t, PtyBoardServer::FaultKinds> m_faults{};
};

void Soak::prepareBoard()
{
    // Registers that stand still, each with a value of its own; the motor stays where it is.
    m_board.withModel([](BoardModel &model) {
        for (uint8_t address : {Reg::MODE, Reg::X_ACTUAL, Reg::X_ENC, Reg::ENC_LATCH, Reg::X_LATCH, Reg::VENC_US_POS,
                                Reg::PID_V_ACTUAL, Reg::MICROSTEP_ADDR, Reg::SWITCH_MODE, Reg::SEQ_MODE,
                                Reg::DRIVER_STATUS_FLAGS, Reg::INTERRUPT_FLAG, Reg::ENC_STATUS, Reg::SWITCH_STATUS})
            model.setReg(address, 0x1000u * address + 0x5A);
        model.setReg(Reg::X_TARGET, 0x1000u * Reg::X_ACTUAL + 0x5A);
        for (int entry = 0; entry < RamEntries; ++entry)
            model.setRam(entry, uint16_t((entry * 2654435761u) >> 20));
    });
}

void Soak::watchPoll()
{
    QObject::connect(&m_form->poll(), &StatusPoll::entryRead, [this](int index, uint32_t word) {
        const uint8_t address = m_form->poll().entry(index).Address;
        uint32_t truth = 0;
        m_board.withModel([&](BoardModel &model) { truth = model.reg(address); });
        ++m_pollValues;
        if (word != truth) {
            ++m_wrongShown;
            std::printf("  wrong value shown: register %02X shows %08X, the board holds %08X\n", address, word,
                        truth);
        }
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

bool Soak::countFaults(uint8_t addressByte)
{
    bool failed = false;
    for (const PtyBoardServer::Served &s : served()) {
        ++m_faults[int(s.fault)];
        failed = failed || (s.request[TelegramIndex] == addressByte && failsTheExchange(s.fault));
    }
    return failed;
}

bool Soak::countRamReadFaults()
{
    // A read asks for the chip version between blocks too; a failed exchange of either ends it.
    bool failed = false;
    for (const PtyBoardServer::Served &s : served()) {
        ++m_faults[int(s.fault)];
        ++m_ramReadFaults[int(s.fault)];
        failed = failed || failsTheExchange(s.fault);
    }
    return failed;
}

void Soak::watchForHangs()
{
    auto *timer = new QTimer(m_form.get());
    auto *quiet = new QElapsedTimer;
    quiet->start();
    QObject::connect(timer, &QTimer::timeout, [this, quiet, frames = uint64_t(0), counted = false]() mutable {
        if (m_board.framesServed() != frames || !m_port.isOpen()) {
            frames = m_board.framesServed();
            quiet->restart();
            counted = false;
        } else if (quiet->elapsed() > HangMs && !counted) {
            ++m_hangs;
            counted = true;
            std::printf("  hang: no request for %lld ms\n", (long long)quiet->elapsed());
        }
    });
    QObject::connect(timer, &QObject::destroyed, [quiet] { delete quiet; });
    timer->start(20);
}

bool Soak::clickReportsFailure(void (TFormEval836Main::*handler)())
{
    served();
    m_lastMessage.clear();
    (m_form.get()->*handler)();
    pump(5); // a dialog is closed from the event loop
    return m_lastMessage == QStringLiteral("Communication error!");
}

void Soak::tally(bool failed, bool reportedFailure, bool complete, const char *operation)
{
    m_reportedFailures += reportedFailure;
    m_falseAlarms += !failed && reportedFailure;
    if (!reportedFailure && (failed || !complete)) {
        ++m_unreported;
        std::printf("  unreported: %s\n", operation);
    }
}

template <typename Operation>
void Soak::timed(Operation operation)
{
    QElapsedTimer timer;
    timer.start();
    const char *name = operation();
    const int64_t ms = timer.elapsed();
    ++m_operations;
    if (ms > m_longestOperationMs) {
        m_longestOperationMs = ms;
        m_longestOperation = QString::fromLatin1(name);
    }
}

void Soak::send()
{
    // V_MAX, with a value of its own each time, so that the board's record tells the requests apart.
    RegisterPage *page = m_form->RegisterPages[PageRampGen];
    m_form->PageControl->setCurrentIndex(PageRampGen);
    page->findChild<QGroupBox *>(QStringLiteral("RGRampRegisters"))->findChildren<QRadioButton *>().at(2)->click();
    auto *edit = m_form->findChild<IntSpinEdit *>(QStringLiteral("EditVMax"));
    edit->setValue(++m_sendValue);
    const bool reportedFailure = clickReportsFailure(&TFormEval836Main::BtnSendClick);
    const bool failed = countFaults(WriteAddressByte(Reg::V_MAX));
    tally(failed, reportedFailure, !failed, "Send");
}

void Soak::ramRead()
{
    if (m_ramReads % 2 == 0)
        m_board.setRandomFaultKinds({Fault::Duplicate, Fault::Split, Fault::Stray});
    RamPage *page = m_form->TabRAMPage;
    m_form->PageControl->setCurrentIndex(PageRAM);
    page->setCellTexts(QStringList(RamEntries, QString()));
    const bool reportedFailure = clickReportsFailure(&TFormEval836Main::BtnRAMReadClick);
    const bool failed = countRamReadFaults();
    m_board.setRandomFaultKinds(m_kinds);
    // Every cell the read filled must hold the board's value; a read reported complete fills all.
    const QStringList cells = page->cellTexts();
    int filled = 0;
    for (int entry = 0; entry < RamEntries; ++entry) {
        if (cells[entry].isEmpty())
            continue;
        ++filled;
        uint16_t truth = 0;
        m_board.withModel([&](BoardModel &model) { truth = model.ram(entry); });
        if (cells[entry] != HexText(truth, 3))
            ++m_wrongCells;
    }
    m_cellsChecked += filled;
    ++m_ramReads;
    m_ramReadsComplete += filled == RamEntries;
    tally(failed, reportedFailure, filled == RamEntries, "RAM read");
}

void Soak::ramWrite()
{
    RamPage *page = m_form->TabRAMPage;
    m_form->PageControl->setCurrentIndex(PageRAM);
    ++m_writeRound;
    QStringList cells;
    for (int entry = 0; entry < RamEntries; ++entry)
        cells << HexText((uint32_t(entry) * 40503u + m_writeRound * 977u) & 0xFFF, 3);
    page->setCellTexts(cells);
    page->ProgressBarRAM->setValue(0);
    const bool reportedFailure = clickReportsFailure(&TFormEval836Main::BtnRAMWriteClick);
    const bool failed = countFaults(WriteAddressByte(Reg::RAM_ACCESS));
    // The entries acknowledged must be stored; the board carried out every request it heard.
    const int acknowledged = reportedFailure ? page->ProgressBarRAM->value() : RamEntries - 1;
    for (int entry = 0; entry <= acknowledged; ++entry) {
        uint16_t stored = 0;
        m_board.withModel([&](BoardModel &model) { stored = model.ram(entry); });
        ++m_storedChecked;
        if (HexText(stored, 3) != cells[entry])
            ++m_wrongStored;
    }
    tally(failed, reportedFailure, !failed, "RAM write");
}

bool Soak::run()
{
    m_board.withModel([this](BoardModel &model) { model.setReplyFilling(m_filling); });
    if (!m_board.start()) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(m_board.errorString()));
        return false;
    }
    prepareBoard();
    const QStringList ports{m_board.devicePath() + QStringLiteral(" Eval-836 board simulator")};
    m_form = std::make_unique<TFormEval836Main>(&m_port, nullptr, [ports] { return ports; });
    m_form->show();
    watchPoll();
    watchDialogs();
    watchForHangs();
    m_board.setRecording(true);
    if (!m_filling.checksumAndAddress)
        m_kinds = {Fault::Duplicate, Fault::Split, Fault::Stray, Fault::BadStatus};
    m_board.setRandomFaultKinds(m_kinds);
    m_board.setRandomFaults(m_probability, m_seed);

    QElapsedTimer wall;
    wall.start();
    while (m_board.framesServed() < m_target) {
        if (!m_port.isOpen()) {
            m_form->BtnOpenClick();
            if (!m_port.isOpen()) {
                std::fprintf(stderr, "the port does not open again\n");
                return false;
            }
        }
        served();
        timed([this] {
            pump(400); // the poll alone
            return "poll";
        });
        countFaults(0xFF);
        timed([this] {
            send();
            return "Send";
        });
        timed([this] {
            ramRead();
            return "RAM read";
        });
        timed([this] {
            ramWrite();
            return "RAM write";
        });
        std::printf("%s: %llu exchanges served, %.0f s\n", m_boardName, (unsigned long long)m_board.framesServed(),
                    wall.elapsed() / 1e3);
        std::fflush(stdout);
    }
    m_form->BtnCloseClick();
    report(wall.elapsed() / 1e3);
    return m_wrongShown + m_wrongCells + m_wrongStored + m_unreported + m_hangs == 0;
}

void Soak::report(double seconds) const
{
    std::printf("\nsoak, %s: %llu exchanges in %.0f s, fault probability %.3f, seed %u\n", m_boardName,
                (unsigned long long)m_board.framesServed(), seconds, m_probability, m_seed);
    std::printf("faults met:");
    for (int kind = 1; kind < PtyBoardServer::FaultKinds; ++kind)
        std::printf(" %s %llu,", faultName(Fault(kind)), (unsigned long long)m_faults[kind]);
    std::printf("\nfaults met by replies during RAM reads:");
    for (int kind = 1; kind < PtyBoardServer::FaultKinds; ++kind)
        std::printf(" %s %llu,", faultName(Fault(kind)), (unsigned long long)m_ramReadFaults[kind]);
    std::printf("\nRAM reads %llu, complete %llu; passes over a block read or written again %d\n", (unsigned long long)m_ramReads,
                (unsigned long long)m_ramReadsComplete, g_passesRepeated);
    std::printf("operations %llu, failures reported %llu, of them with every reply good %llu\n",
                (unsigned long long)m_operations, (unsigned long long)m_reportedFailures,
                (unsigned long long)m_falseAlarms);
    std::printf("checked: %llu polled values, %llu RAM cells read, %llu RAM entries written\n",
                (unsigned long long)m_pollValues, (unsigned long long)m_cellsChecked,
                (unsigned long long)m_storedChecked);
    std::printf("wrong %llu (shown %llu, read %llu, stored %llu), unreported %llu, hangs %llu\n",
                (unsigned long long)(m_wrongShown + m_wrongCells + m_wrongStored), (unsigned long long)m_wrongShown,
                (unsigned long long)m_wrongCells, (unsigned long long)m_wrongStored,
                (unsigned long long)m_unreported, (unsigned long long)m_hangs);
    std::printf("longest operation %lld ms (%s)\n", (long long)m_longestOperationMs,
                qPrintable(m_longestOperation));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ChooseEventDispatcher(); // as the program does
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("krv836.link.info=true"));
    g_defaultHandler = qInstallMessageHandler(countRepeats);
    const uint64_t exchanges = argc > 1 ? QByteArray(argv[1]).toULongLong() : 10000;
    const double probability = argc > 2 ? QByteArray(argv[2]).toDouble() : 0.03;
    const uint32_t seed = argc > 3 ? QByteArray(argv[3]).toUInt() : 1;
    bool clean = true;
    for (const auto &[name, filling] : {std::pair{"filled board", BoardModel::ReplyFilling{}},
                                         std::pair{"unfilled board", BoardModel::Unfilled}}) {
        g_passesRepeated = 0;
        Soak soak(exchanges, probability, seed, name, filling);
        clean = soak.run() && clean;
    }
    return clean ? 0 : 1;
}
