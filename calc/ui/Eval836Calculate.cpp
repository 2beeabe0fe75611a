#include "calc/ui/Eval836Calculate.h"

#include "calc/WaveformRun.h"
#include "widgets/Application.h"
#include "widgets/WindowPlacement.h"
#include "text/Eval836Utils.h"
#include "widgets/FloatSpinEdit.h"
#include "text/FloatSpinText.h"
#include "text/SpinEditText.h"
#include "widgets/IntSpinEdit.h"
#include "widgets/KRVLMsgBox.h"
#include "widgets/WidgetBuilding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {

// The paint box of the plot: it paints through the window's PBGraphPaint.
class GraphBox : public QWidget {
public:
    GraphBox(const TFormEval836Calculate *form, QWidget *parent)
        : QWidget(parent)
        , m_form(form)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_form->PBGraphPaint(painter);
    }

private:
    const TFormEval836Calculate *m_form;
};

QLabel *label(QWidget *parent, const char *name, const char *text, int left, int top)
{
    auto *l = new QLabel(QString::fromLatin1(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->adjustSize();
    l->move(left, top);
    return l;
}

} // namespace

TFormEval836Calculate::TFormEval836Calculate(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormEval836Calculate"));
    setWindowTitle(QStringLiteral("Waveform Calculator"));
    // Only moving and closing: no resizing, no minimize or maximize.
    setFixedSize(ClientWidth, ClientHeight);
    setFont(ProgramFont());
    buildControls();
}

void TFormEval836Calculate::buildControls()
{
    PnlGraph = Placed(new QFrame(this), "PnlGraph", 8, 8, 521, 263);
    PnlGraph->setAutoFillBackground(true);
    QPalette black = PnlGraph->palette();
    black.setColor(QPalette::Window, Qt::black);
    PnlGraph->setPalette(black);
    PBGraph = Placed(new GraphBox(this, PnlGraph), "PBGraph", 1, 1, 519, 261);

    GrpSineWave = Placed(new QGroupBox(QStringLiteral(" Waveform Generator "), this), "GrpSineWave", 8, 277, 521, 151);
    const int columns[3] = {40, 159, 278};
    const int frequencyColumns[3] = {40, 158, 278};
    const int labelColumns[3] = {18, 137, 256};
    const long double amplitudes[3] = {1, 0.5L, 0.25L};
    const long double frequencies[3] = {1, 2, 4};
    for (int k = 0; k < 3; ++k) {
        const QByteArray n = QByteArray::number(k + 1);
        CbSinCos[k] = Placed(new QComboBox(GrpSineWave), ("CbSinCos" + n).constData(), columns[k], 29, 73, 21);
        CbSinCos[k]->addItems({QStringLiteral("Sin"), QStringLiteral("Cos")});
        label(GrpSineWave, ("LblY" + n).constData(), ("a" + n + ":").constData(), labelColumns[k], 60);
        EditA[k] = Placed(new TFloatSpinEdit(GrpSineWave), ("EditA" + n).constData(), columns[k], 56, 73, 22);
        EditA[k]->setIncrement(0.1L);
        EditA[k]->setValue(amplitudes[k]);
        label(GrpSineWave, ("LblC" + n).constData(), ("f" + n + ":").constData(), labelColumns[k], 87);
        EditC[k] = Placed(new TFloatSpinEdit(GrpSineWave), ("EditC" + n).constData(), frequencyColumns[k], 84, 73, 22);
        EditC[k]->setIncrement(1);
        EditC[k]->setValue(frequencies[k]);
    }
    CheckAutoscale = Placed(new QCheckBox(QStringLiteral("Autoscale"), GrpSineWave), "CheckAutoscale", 406, 33, 75, 17);
    CheckAutoscale->setChecked(true);
    label(GrpSineWave, "LblFactor", "Scale:", 369, 60);
    EditFactor = Placed(new TFloatSpinEdit(GrpSineWave), "EditFactor", 406, 56, 73, 22);
    EditFactor->setIncrement(0.1L);
    EditFactor->setValue(1);
    label(GrpSineWave, "LblOffset", "Offset:", 368, 87);
    EditOffset = Placed(new IntSpinEdit(GrpSineWave), "EditOffset", 406, 84, 73, 22);
    BtnCalculate = Placed(new QPushButton(QStringLiteral("C&alculate"), GrpSineWave), "BtnCalculate", 212, 116, 75, 25);

    GrpExprEval = Placed(new QGroupBox(QStringLiteral(" Expression Evaluator "), this), "GrpExprEval", 8, 434, 521, 87);
    label(GrpExprEval, "LblExpression", "f(x)=", 12, 26);
    EditExpression = Placed(new QLineEdit(GrpExprEval), "EditExpression", 40, 24, 439, 21);
    BtnCalculateExpression =
        Placed(new QPushButton(QStringLiteral("&Evaluate"), GrpExprEval), "BtnCalculateExpression", 212, 52, 75, 25);
    BtnHelp = Placed(new QPushButton(QStringLiteral("Help"), GrpExprEval), "BtnHelp", 406, 52, 75, 25);

    ConnectHandler(BtnCalculate, &QPushButton::clicked, this, &TFormEval836Calculate::BtnCalculateClick);
    ConnectHandler(BtnCalculateExpression, &QPushButton::clicked, this,
                   &TFormEval836Calculate::BtnCalculateExpressionClick);
    ConnectHandler(BtnHelp, &QPushButton::clicked, this, &TFormEval836Calculate::BtnHelpClick);
}

void TFormEval836Calculate::showEvent(QShowEvent *event)
{
    // Centred on the main window the first time; where the user left it afterwards.
    if (!m_placed && parentWidget()) {
        QWidget *main = parentWidget();
        CentreFrameOn(this, [main] { return FrameCentre(main); });
        m_placed = true;
    }
    QWidget::showEvent(event);
}

void TFormEval836Calculate::BtnCalculateClick()
{
    const int32_t offset = EditOffset->Value();
    std::array<Harmonic, 3> harmonics;
    for (int k = 0; k < 3; ++k)
        harmonics[k] = {CbSinCos[k]->currentIndex() == 1, EditA[k]->Value(), EditC[k]->Value()};
    const std::vector<long double> sum = HarmonicSum(harmonics);
    if (CheckAutoscale->isChecked())
        EditFactor->setValue(ShownAutoscale(sum, offset));
    WaveRunOutcome outcome;
    outcome.overflow = ScaleHarmonics(sum, offset, EditFactor->Value(), m_table);
    finishRun(outcome);
}

void TFormEval836Calculate::BtnCalculateExpressionClick()
{
    const WaveRunOutcome outcome = RunExpression(EditExpression->text(), m_table);
    if (!outcome.error.isEmpty()) {
        ShowOkMessage(outcome.error);
        return; // the plot keeps what the run left
    }
    finishRun(outcome);
}

void TFormEval836Calculate::finishRun(const WaveRunOutcome &outcome)
{
    if (!outcome.fits())
        ShowOkMessage(outcome.message());
    else if (parentWidget())
        QCoreApplication::postEvent(parentWidget(), new QEvent(RamCalculatedEvent));
    PBGraph->update();
}

CalculatorFields TFormEval836Calculate::fields() const
{
    CalculatorFields fields;
    for (size_t k = 0; k < 3; ++k) {
        fields.cosine[k] = CbSinCos[k]->currentIndex() == 1;
        fields.amplitude[k] = EditA[k]->text();
        fields.frequency[k] = EditC[k]->text();
    }
    fields.autoscale = CheckAutoscale->isChecked();
    fields.scale = EditFactor->text();
    fields.offset = EditOffset->text();
    fields.expression = EditExpression->text();
    return fields;
}

void TFormEval836Calculate::setFields(const CalculatorFields &fields)
{
    const auto setNumber = [](TFloatSpinEdit *edit, const QString &text) {
        if (!text.isEmpty())
            edit->setValue(FloatSpinValue(text));
    };
    for (size_t k = 0; k < 3; ++k) {
        CbSinCos[k]->setCurrentIndex(fields.cosine[k] ? 1 : 0);
        setNumber(EditA[k], fields.amplitude[k]);
        setNumber(EditC[k], fields.frequency[k]);
    }
    CheckAutoscale->setChecked(fields.autoscale);
    setNumber(EditFactor, fields.scale);
    if (!fields.offset.isEmpty())
        EditOffset->setValue(SpinEditValue(fields.offset, EditOffset->MinValue(), EditOffset->MaxValue()));
    EditExpression->setText(fields.expression);
}

QString TFormEval836Calculate::HelpText()
{
    return QStringLiteral("Functions: sin, cos, tan, asin, acos, atan, deg, rad, log, ln, exp\r")
           + QString(18, QLatin1Char(' ')) + QStringLiteral("sqrt, round, int, abs, sign\r")
           + QStringLiteral("Variables: x, pi\r") + QStringLiteral("Operators: +, -, *, /, ^");
}

void TFormEval836Calculate::BtnHelpClick()
{
    ShowOkMessage(HelpText(), MessageKind::Information);
}

void TFormEval836Calculate::PBGraphPaint(QPainter &painter) const
{
    const int w = PBGraph->width();
    const int h = PBGraph->height();
    const QList<QPoint> table = TableCurve(m_table, w, h);
    // The first half of the table in red, the second in blue.
    painter.setPen(QPen(QColor(255, 0, 0), 1));
    painter.drawPolyline(table.constData(), WavePoints / 2 + 1);
    painter.setPen(QPen(QColor(0, 0, 255), 1));
    painter.drawPolyline(table.constData() + WavePoints / 2, WavePoints / 2 + 1);
    painter.setPen(QPen(QColor(255, 255, 0), 1));
    const QList<QPoint> phase = PhaseCurve(m_table, w, h);
    painter.drawPolyline(phase.constData(), int(phase.size()));
    painter.setPen(QPen(QColor(0, 255, 0), 1));
    const QList<QPoint> angle = AngleCurve(m_table, w, h);
    painter.drawPolyline(angle.constData(), int(angle.size()));
}
