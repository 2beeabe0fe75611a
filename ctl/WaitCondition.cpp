#include "ctl/WaitCondition.h"

#include "registers/RegisterText.h"
#include "text/IntegerText.h"

#include <QStringList>
#include <array>
#include <limits>

namespace {

using Test = WaitCondition::Test;

struct Operator {
    const char *text;
    Test test;
};
// Two-character operators before the one-character ones that begin them.
constexpr std::array<Operator, 6> kOperators{{{"==", Test::Equal},
                                              {"!=", Test::NotEqual},
                                              {"<=", Test::LessOrEqual},
                                              {">=", Test::GreaterOrEqual},
                                              {"<", Test::Less},
                                              {">", Test::Greater}}};

WaitConditionRead failure(QStringView text, const QString &why)
{
    return {std::nullopt, QStringLiteral("\"%1\": %2").arg(text.toString(), why)};
}

// A caption's name without its "BIT n: ", as the interrupt and mode bits are captioned.
QStringView shortCaption(QStringView caption)
{
    if (caption.startsWith(u"BIT "))
        if (const qsizetype colon = caption.indexOf(u": "); colon > 0)
            return caption.sliced(colon + 2);
    return caption;
}

// The register of a condition's side, readable; an error text when there is none.
const RegisterInfo *readableRegister(QStringView name, QString &error)
{
    const RegisterInfo *reg = FindRegister(name);
    if (!reg)
        error = QStringLiteral("no register named \"%1\"").arg(name.toString());
    else if (const QString why = WhyNotReadable(*reg); !why.isEmpty())
        error = why;
    return error.isEmpty() ? reg : nullptr;
}

WaitConditionRead readBitCondition(QStringView text, QStringView name, QStringView caption)
{
    QString error;
    WaitCondition condition{text.toString()};
    condition.reg = readableRegister(name, error);
    if (!condition.reg)
        return failure(text, error);
    condition.test = Test::BitSet;
    if (caption.startsWith(u'!')) {
        condition.test = Test::BitClear;
        caption = caption.sliced(1).trimmed();
    }
    QStringList captions;
    int matches = 0;
    for (const BitCaption &bit : condition.reg->bits) {
        const QString full = Caption(bit);
        if (full.endsWith(QLatin1Char(':')))
            continue; // the caption of a field of several bits, not of a bit
        captions << full;
        if (caption.compare(full, Qt::CaseInsensitive) == 0
            || caption.compare(shortCaption(full), Qt::CaseInsensitive) == 0) {
            condition.bit = 1u << bit.bit;
            ++matches;
        }
    }
    const QString regName = ReadName(*condition.reg);
    if (captions.isEmpty())
        return failure(text, QStringLiteral("%1 has no bits with captions; compare its value (%1==VALUE)").arg(regName));
    if (matches == 0)
        return failure(text, QStringLiteral("%1 has no bit \"%2\" (its bits: %3)")
                                 .arg(regName, caption.toString(), captions.join(QStringLiteral(", "))));
    if (matches > 1)
        return failure(text, QStringLiteral("\"%1\" names more than one bit of %2").arg(caption.toString(), regName));
    return {condition, {}};
}

WaitConditionRead readComparison(QStringView text, QStringView left, const Operator &op, QStringView right)
{
    QString error;
    WaitCondition condition{text.toString()};
    condition.test = op.test;
    condition.reg = readableRegister(left, error);
    if (!condition.reg)
        return failure(text, error);
    // A name on the right is a register; a number there is a value, never an address.
    if (!right.isEmpty() && right.front().isLetter()) {
        condition.other = readableRegister(right, error);
        if (!condition.other)
            return failure(text, error);
        return {condition, {}};
    }
    const std::optional<int64_t> value = ReadInteger(right, std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<uint32_t>::max(), IntegerBases::WithPrefixes);
    if (!value)
        return failure(text, QStringLiteral("\"%1\" is neither a register name nor a 32-bit number (decimal, 0x hex or 0b binary)")
                                 .arg(right.toString()));
    condition.value = *value;
    return {condition, {}};
}

} // namespace

std::vector<const RegisterInfo *> WaitCondition::registers() const
{
    if (other)
        return {reg, other};
    return {reg};
}

bool WaitCondition::holds(const std::map<uint8_t, uint32_t> &words) const
{
    const uint32_t word = words.at(reg->address);
    if (test == Test::BitSet)
        return (word & bit) != 0;
    if (test == Test::BitClear)
        return (word & bit) == 0;
    const int64_t number = RegisterNumber(*reg, word);
    const int64_t against = other ? RegisterNumber(*other, words.at(other->address)) : value;
    switch (test) {
    case Test::Equal:
        return number == against;
    case Test::NotEqual:
        return number != against;
    case Test::Less:
        return number < against;
    case Test::LessOrEqual:
        return number <= against;
    case Test::Greater:
        return number > against;
    case Test::GreaterOrEqual:
        return number >= against;
    case Test::BitSet:
    case Test::BitClear:
        break;
    }
    return false;
}

WaitConditionRead ReadWaitCondition(QStringView text)
{
    const QStringView condition = text.trimmed();
    for (qsizetype i = 0; i < condition.size(); ++i) {
        for (const Operator &op : kOperators) {
            const QLatin1StringView symbol(op.text);
            if (condition.sliced(i).startsWith(symbol))
                return readComparison(text, condition.first(i).trimmed(), op,
                                      condition.sliced(i + symbol.size()).trimmed());
        }
        if (condition[i] == u':')
            return readBitCondition(text, condition.first(i).trimmed(), condition.sliced(i + 1).trimmed());
    }
    return failure(text, QStringLiteral("not REG:BIT, REG:!BIT or REG OP VALUE|REG with OP one of == != < <= > >="));
}
