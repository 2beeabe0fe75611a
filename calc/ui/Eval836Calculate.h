// The waveform calculator window: computes a RAM table from three harmonics or from an
// expression f(x), plots it, and hands a table that fits in 12 bits to its owner, the main
// window, through a posted RamCalculatedEvent.
#pragma once

#include "calc/Waveform.h"
#include "calc/WaveformRun.h"
#include "settings/RememberedSettings.h"

#include <QEvent>
#include <QWidget>

class IntSpinEdit;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TFloatSpinEdit;

// Posted to the owner when a new table is ready in the calculator's RamValues; carries no data.
inline const QEvent::Type RamCalculatedEvent = QEvent::Type(QEvent::User + 1);

class TFormEval836Calculate : public QWidget {
    Q_OBJECT
public:
    // owner: the window that receives the table; the calculator lives and dies with it.
    explicit TFormEval836Calculate(QWidget *owner);

    static constexpr int ClientWidth = 537;
    static constexpr int ClientHeight = 529;

    const WaveTable &table() const { return m_table; }

    QFrame *PnlGraph;
    QWidget *PBGraph;
    QGroupBox *GrpSineWave;
    std::array<QComboBox *, 3> CbSinCos;
    std::array<TFloatSpinEdit *, 3> EditA;
    std::array<TFloatSpinEdit *, 3> EditC;
    QCheckBox *CheckAutoscale;
    TFloatSpinEdit *EditFactor;
    IntSpinEdit *EditOffset;
    QPushButton *BtnCalculate;
    QGroupBox *GrpExprEval;
    QLineEdit *EditExpression;
    QPushButton *BtnCalculateExpression;
    QPushButton *BtnHelp;

    void BtnCalculateClick();
    void BtnCalculateExpressionClick();
    void BtnHelpClick();
    void PBGraphPaint(class QPainter &painter) const;

    // The fields as they show, and set from texts (an empty text leaves its field as it is).
    CalculatorFields fields() const;
    void setFields(const CalculatorFields &fields);

    // The help text: four lines separated by a carriage return alone.
    static QString HelpText();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    // Overflow message or hand-over, then a repaint of the plot.
    void finishRun(const WaveRunOutcome &outcome);

    WaveTable m_table;
    bool m_placed = false;
};
