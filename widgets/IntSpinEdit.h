// IntSpinEdit: the integer editor with up/down buttons on the register pages. While the user
// types, the text is left exactly as typed (only digits, signs and the decimal separator get in)
// and Value() reads it as it stands; it is clamped into MinValue..MaxValue on focus loss and when
// the program sets it. A range of 0..0 means no bound. OnChange is raised on every text change.
#pragma once

#include <QAbstractSpinBox>
#include <cstdint>

class IntSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit IntSpinEdit(QWidget *parent = nullptr);

    // The range takes effect at the next clamp; the text shown is left alone.
    int32_t MinValue() const { return m_minValue; }
    void setMinValue(int32_t value);
    int32_t MaxValue() const { return m_maxValue; }
    void setMaxValue(int32_t value);

    // The text as a number, MinValue when it does not read as one; not clamped.
    int32_t Value() const;
    // Shows value clamped into the range.
    void setValue(int32_t value);

    QValidator::State validate(QString &input, int &pos) const override;
    void stepBy(int steps) override;
    QSize sizeHint() const override;

signals:
    void OnChange(IntSpinEdit *sender);

protected:
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int32_t m_minValue = 0;
    int32_t m_maxValue = 0;
};
