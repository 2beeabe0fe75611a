// The waveform calculator's expression evaluator on any text: it either gives a finite value or
// refuses the text with one of its three errors. Any other exception, a crash or a sanitizer report
// is a finding.
//
// Input: one byte (bit 0 set: the text is Latin-1, else UTF-8), then the expression.

#include "calc/Evaluator.h"
#include "widgets/Eval836Utils.h"

#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// x runs over the RAM entries in the calculator; a negative and a fractional x as well.
constexpr long double XValues[] = {0, 1, 8191, -2.5L};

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

    Evaluator evaluator;
    for (const long double x : XValues) {
        evaluator.XValue = x;
        try {
            check(std::isfinite(evaluator.Evaluate(prepared)));
        } catch (const EParseError &) {
        } catch (const EMathError &) {
        } catch (const EConvertError &) {
        }
    }
    return 0;
}
