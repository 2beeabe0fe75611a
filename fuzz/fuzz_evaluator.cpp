// The waveform calculator's expression evaluator on any text: it either gives a finite value or
// refuses the text with one of its three errors. Any other exception, a crash or a sanitizer report
// is a finding. The text is compiled once and evaluated for several x, as the calculator does, then
// for the same x in the opposite order: each outcome must come out the same, bit for bit, whatever
// ran before it.
//
// Input: one byte (bit 0 set: the text is Latin-1, else UTF-8), then the expression.

#include "calc/Evaluator.h"
#include "text/Eval836Utils.h"

#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// x runs over the RAM entries in the calculator; a negative and a fractional x as well.
constexpr long double XValues[] = {0, 1, 8191, -2.5L};

// A value (its ten bytes) or an error of one of the three kinds with its text.
struct Outcome {
    enum Kind { Value, Parse, Convert, Math };
    Kind kind = Value;
    long double value = 0;
    std::string message;

    bool operator==(const Outcome &other) const
    {
        return kind == other.kind && message == other.message
               && std::memcmp(&value, &other.value, 10) == 0;
    }
};

template <typename Evaluate>
Outcome outcome(Evaluate &&evaluate)
{
    try {
        return {Outcome::Value, evaluate(), {}};
    } catch (const EParseError &e) {
        return {Outcome::Parse, 0, e.what()};
    } catch (const EConvertError &e) {
        return {Outcome::Convert, 0, e.what()};
    } catch (const EMathError &e) {
        return {Outcome::Math, 0, e.what()};
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const char *text = reinterpret_cast<const char *>(data + 1);
    const auto length = qsizetype(size - 1);
    const QString typed = data[0] & 1 ? QString::fromLatin1(text, length) : QString::fromUtf8(text, length);

    const QString prepared = PrepareExpression(typed);
    check(prepared.size() == RemoveBlanks(typed).size());
    for (const QChar c : prepared)
        check(c != u' ' && !(c >= u'a' && c <= u'z'));

    const CompiledExpression expression(prepared);
    Evaluator evaluator;
    Outcome outcomes[std::size(XValues)];
    for (size_t i = 0; i < std::size(XValues); ++i) {
        evaluator.XValue = XValues[i];
        outcomes[i] = outcome([&] { return evaluator.Evaluate(expression); });
        check(outcomes[i].kind != Outcome::Value || std::isfinite(outcomes[i].value));
    }
    for (size_t i = std::size(XValues); i-- > 0;) {
        evaluator.XValue = XValues[i];
        check(outcome([&] { return evaluator.Evaluate(expression); }) == outcomes[i]);
    }
    return 0;
}
