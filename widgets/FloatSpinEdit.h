// The floating-point spin field: a number typed freely, stepped by Increment with the buttons
// and arrow keys, without limits.
#pragma once

#include <QAbstractSpinBox>

class TFloatSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit TFloatSpinEdit(QWidget *parent = nullptr);

    long double Value() const;
    void setValue(long double value);
    long double Increment() const { return m_increment; }
    void setIncrement(long double increment) { m_increment = increment; }

    QValidator::State validate(QString &input, int &pos) const override;
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;

private:
    long double m_increment = 1;
};
