/*
 * Reads the text of --harmonics into up to three terms, each sin or cos with an amplitude and a
 * frequency, or into an error message naming the failing term.
 */
#include "ctl/HarmonicsOption.h"

#include "text/FloatSpinText.h"

#include <QStringList>

HarmonicsReading ReadHarmonics(const QString &text)
{
    // Empty text gives one empty term, and a trailing comma gives an empty last term; both fail
    // the three-part check below.
    const QStringList terms = text.split(QLatin1Char(','));
    if (terms.size() > 3)
        return {std::nullopt, QStringLiteral("--harmonics: at most three terms, not %1").arg(terms.size())};
    // Slots beyond the terms given keep their value-initialised contents.
    std::array<Harmonic, 3> harmonics{};
    for (qsizetype k = 0; k < terms.size(); ++k) {
        const QStringList parts = terms[k].trimmed().split(QLatin1Char(':'));
        const auto bad = [&](const QString &why) {
            return HarmonicsReading{std::nullopt, QStringLiteral("--harmonics: term %1 \"%2\": %3").arg(k + 1).arg(terms[k].trimmed(), why)};
        };
        if (parts.size() != 3)
            return bad(QStringLiteral("expected sin:AMPLITUDE:FREQUENCY or cos:AMPLITUDE:FREQUENCY"));
        const QString kind = parts[0].trimmed().toLower();
        if (kind != QLatin1String("sin") && kind != QLatin1String("cos"))
            return bad(QStringLiteral("\"%1\" is neither sin nor cos").arg(parts[0].trimmed()));
        const std::optional<long double> amplitude = FloatSpinNumber(parts[1]);
        const std::optional<long double> frequency = FloatSpinNumber(parts[2]);
        if (!amplitude || !frequency)
            return bad(QStringLiteral("\"%1\" is not a number").arg((amplitude ? parts[2] : parts[1]).trimmed()));
        harmonics[size_t(k)] = {kind == QLatin1String("cos"), *amplitude, *frequency};
    }
    return {harmonics, {}};
}
