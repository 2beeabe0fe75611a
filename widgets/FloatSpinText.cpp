#include "widgets/FloatSpinText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

long double FloatSpinValue(const QString &text)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    if (bytes.isEmpty())
        return 0;
    char *end = nullptr;
    const long double value = std::strtold(bytes.constData(), &end);
    // A partly read text, or one strtold reads as a name (inf, nan), is not a number.
    if (end != bytes.constData() + bytes.size() || !std::isfinite(value))
        return 0;
    return value;
}

QString FloatSpinText(long double value)
{
    char significant[64];
    std::snprintf(significant, sizeof significant, "%.11Le", value);
    char fixed[128];
    std::snprintf(fixed, sizeof fixed, "%.12Lf", std::strtold(significant, nullptr));
    return QString::fromLatin1(fixed);
}
