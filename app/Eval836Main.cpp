#include "app/Eval836Main.h"

#include "link/Comm32.h"
#include "registers/RegisterPage.h"
#include "widgets/Application.h"
#include "widgets/NumberFormat.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

namespace {

const char *const kPageNames[MainPageCount] = {"TabRampGen", "TabEncoder", "TabPID",       "TabStepDir",
                                               "TabRefSwitch", "TabSequencer", "TabInterrupt", "TabRAM"};
const char *const kPageCaptions[MainPageCount] = {
    "Ramp Generator", "Encoder", "PID", "Step/Direction", "Reference Switches", "Sequencer", "Interrupt",
    "RAM (Sine Wave)"};

// Tahoma at 8 point (11 pixels at 96 dpi); where it is missing, a sans font of similar widths.
QFont windowFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

// Tabs with less space around their captions, so that all eight pages fit in one row.
class CompactTabStyle : public QProxyStyle {
public:
    explicit CompactTabStyle(QObject *owner)
    {
        setParent(owner);
    }
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_TabBarTabHSpace)
            return 8;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

template <typename W>
W *place(W *widget, const char *name, int left, int top, int width, int height)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

QLabel *sunkenStatic(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    label->setLineWidth(1);
    return label;
}

} // namespace

TFormEval836Main::TFormEval836Main(BytePort *port, QWidget *parent)
    : QWidget(parent)
    , m_port(port ? port : new Comm32(this))
{
    buildOutline();
    FormCreate();
}

TFormEval836Main::~TFormEval836Main()
{
    m_port->close();
}

void TFormEval836Main::buildOutline()
{
    setObjectName(QStringLiteral("FormEval836Main"));
    setWindowTitle(QStringLiteral("KRV836 Evaluation Kit V1.05"));
    setFont(windowFont());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    resize(ClientWidth, ClientHeight);
    SetApplicationMainWindow(this);

    GrpInterface = place(new QGroupBox(QStringLiteral(" Interface "), this), "GrpInterface", 8, 8, 417, 89);
    CbComPort = place(new QComboBox(GrpInterface), "CbComPort", 97, 24, 224, 21);
    BtnOpen = place(new QPushButton(QStringLiteral("&Open"), GrpInterface), "BtnOpen", 16, 22, 75, 25);
    BtnClose = place(new QPushButton(QStringLiteral("&Close"), GrpInterface), "BtnClose", 327, 22, 75, 25);
    BtnClose->setEnabled(false);
    StaticConnection = place(sunkenStatic(GrpInterface), "StaticConnection", 16, 60, 386, 17);

    GrpRegisters =
        place(new QGroupBox(QStringLiteral(" KRV836 Registers "), this), "GrpRegisters", 8, 103, 641, 530);
    PageControl = place(new QTabWidget(GrpRegisters), "PageControl", 16, 16, 609, 433);
    PageControl->tabBar()->setStyle(new CompactTabStyle(PageControl));
    for (int i = 0; i < MainPageCount; ++i) {
        if (i < RegisterPageCount) {
            RegisterPages[i] = new RegisterPage(RegisterPageSpecOf(RegisterPageId(i)));
            connect(RegisterPages[i], &RegisterPage::addressSelected, this, &TFormEval836Main::showPendingAddress);
            connect(RegisterPages[i], &RegisterPage::valueComposed, this, &TFormEval836Main::showPendingValue);
            Tabs[i] = RegisterPages[i];
        } else {
            Tabs[i] = new QWidget;
        }
        Tabs[i]->setObjectName(QString::fromLatin1(kPageNames[i]));
        PageControl->addTab(Tabs[i], QString::fromLatin1(kPageCaptions[i]));
    }
    // The page stored with the window's layout is the RAM page; start-up switches to the first one.
    PageControl->setCurrentIndex(PageRAM);
    connect(PageControl, &QTabWidget::currentChanged, this,
            [this] { RunHandler([this] { PageControlChange(); }); });

    GrpSPI = place(new QGroupBox(QStringLiteral(" SPI Telegramme "), GrpRegisters), "GrpSPI", 364, 455, 261, 66);
    QFont telegramFont = font();
    telegramFont.setPixelSize(16);
    for (int i = 0; i < int(StaticSPI.size()); ++i) {
        const QByteArray name = "StaticSPI" + QByteArray::number(i);
        StaticSPI[i] = place(sunkenStatic(GrpSPI), name.constData(), 16 + 28 * i, 24, 22, 23);
        StaticSPI[i]->setFont(telegramFont);
        StaticSPI[i]->setAlignment(Qt::AlignCenter);
        StaticSPI[i]->setText(QStringLiteral("88"));
    }
    BtnSend = place(new QPushButton(QStringLiteral("&Send"), GrpSPI), "BtnSend", 172, 24, 75, 25);
    BtnSend->setEnabled(false);

    TimerActions = new QTimer(this);
    TimerActions->setObjectName(QStringLiteral("TimerActions"));
    TimerActions->setTimerType(Qt::PreciseTimer);
    TimerActions->setInterval(5);
}

void TFormEval836Main::FormCreate()
{
    removeSizeAndMaximize();
    FixNumberFormat();
    setLocale(ProgramNumberLocale()); // controls built before the format was fixed follow it too
    // The status poll table, port discovery and the RAM grid join start-up here as they are
    // built: poll wiring and port list before the first page, RAM grid headers after it.
    showPageSilently(PageRampGen);
    RegisterPages[PageRampGen]->Select(); // its first register and telegram

    centreOnDesktop();
}

void TFormEval836Main::removeSizeAndMaximize()
{
    // No maximize button and a fixed size: the window can be neither resized nor maximised.
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setFixedSize(ClientWidth, ClientHeight);
}

void TFormEval836Main::showPageSilently(int index)
{
    const QSignalBlocker blocker(PageControl);
    PageControl->setCurrentIndex(index);
}

void TFormEval836Main::centreOnDesktop()
{
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->availableGeometry();
        move(desktop.center() - QPoint(ClientWidth / 2, ClientHeight / 2));
    }
}

void TFormEval836Main::PageControlChange()
{
    const int index = PageControl->currentIndex();
    if (index < RegisterPageCount)
        RegisterPages[index]->Select(); // the telegram belongs to the register selected on the page shown
    if (index == PageRAM) {
        BtnSend->setEnabled(false);
        for (QLabel *byte : StaticSPI)
            byte->setText(QString());
    } else {
        BtnSend->setEnabled(m_port->isOpen());
    }
}

void TFormEval836Main::showPendingAddress(uint8_t addressByte)
{
    m_pending.address = addressByte;
    StaticSPI[0]->setText(HexByte(addressByte));
}

void TFormEval836Main::showPendingValue(int32_t value)
{
    m_pending.value = value;
    const DataBytes bytes = ToDataBytes(value);
    for (int i = 0; i < 4; ++i)
        StaticSPI[i + 1]->setText(HexByte(bytes[i]));
}
