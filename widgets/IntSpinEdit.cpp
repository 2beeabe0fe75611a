#include "widgets/IntSpinEdit.h"

#include "text/SpinEditText.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <algorithm>
#include <limits>

IntSpinEdit::IntSpinEdit(QWidget *parent)
    : QAbstractSpinBox(parent)
{
    lineEdit()->setText(QStringLiteral("0"));
    // The line edit reports user edits and program writes alike, and only when the text differs.
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] { emit OnChange(this); });
}

void IntSpinEdit::setMinValue(int32_t value)
{
    m_minValue = value;
    updateGeometry();
}

void IntSpinEdit::setMaxValue(int32_t value)
{
    m_maxValue = value;
    updateGeometry();
}

int32_t IntSpinEdit::Value() const
{
    return SpinEditValue(lineEdit()->text(), m_minValue, m_maxValue);
}

void IntSpinEdit::setValue(int32_t value)
{
    lineEdit()->setText(QString::number(SpinEditClamp(value, m_minValue, m_maxValue)));
}

QValidator::State IntSpinEdit::validate(QString &input, int &) const
{
    // Every text of accepted characters is Acceptable, so that neither the line edit nor the
    // spin box ever corrects what the user is in the middle of typing.
    const QString separator = locale().decimalPoint();
    const QChar decimalSeparator = separator.isEmpty() ? QChar(u'.') : separator.front();
    const bool accepted = std::all_of(input.cbegin(), input.cend(),
                                      [&](QChar c) { return SpinEditAcceptsChar(c, decimalSeparator); });
    return accepted ? QValidator::Acceptable : QValidator::Invalid;
}

void IntSpinEdit::stepBy(int steps)
{
    setValue(SpinEditClamp(int64_t(Value()) + steps, m_minValue, m_maxValue));
    selectAll();
}

QAbstractSpinBox::StepEnabled IntSpinEdit::stepEnabled() const
{
    // A step clamps whatever is typed, so it is always offered, even at a bound.
    return isReadOnly() ? StepNone : (StepUpEnabled | StepDownEnabled);
}

void IntSpinEdit::focusOutEvent(QFocusEvent *event)
{
    QAbstractSpinBox::focusOutEvent(event);
    setValue(Value());
}

QSize IntSpinEdit::sizeHint() const
{
    ensurePolished();
    const bool unbounded = m_minValue == 0 && m_maxValue == 0;
    const int32_t low = unbounded ? std::numeric_limits<int32_t>::min() : m_minValue;
    const int32_t high = unbounded ? std::numeric_limits<int32_t>::max() : m_maxValue;
    const QFontMetrics metrics = fontMetrics();
    // Room for the widest value of the range and a blank for the cursor.
    const int textWidth = std::max(metrics.horizontalAdvance(QString::number(low) + u' '),
                                   metrics.horizontalAdvance(QString::number(high) + u' '));
    const QSize editSize(textWidth, lineEdit()->sizeHint().height());

    QStyleOptionSpinBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option, editSize, this);
}
