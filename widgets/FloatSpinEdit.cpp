#include "widgets/FloatSpinEdit.h"

#include "text/FloatSpinText.h"

#include <QLineEdit>

TFloatSpinEdit::TFloatSpinEdit(QWidget *parent)
    : QAbstractSpinBox(parent)
{
    setValue(0);
}

long double TFloatSpinEdit::Value() const
{
    return FloatSpinValue(text());
}

void TFloatSpinEdit::setValue(long double value)
{
    lineEdit()->setText(FloatSpinText(value));
    // The field is narrower than twelve decimals: show where the number begins.
    lineEdit()->setCursorPosition(0);
}

QValidator::State TFloatSpinEdit::validate(QString &input, int &) const
{
    // Whatever is typed stays as typed; what is not a number reads as 0.
    for (const QChar c : input)
        if (!c.isDigit() && !QStringLiteral("+-.eE").contains(c))
            return QValidator::Invalid;
    return QValidator::Acceptable;
}

void TFloatSpinEdit::stepBy(int steps)
{
    setValue(Value() + steps * m_increment);
}

QAbstractSpinBox::StepEnabled TFloatSpinEdit::stepEnabled() const
{
    return isReadOnly() ? StepNone : (StepUpEnabled | StepDownEnabled);
}
