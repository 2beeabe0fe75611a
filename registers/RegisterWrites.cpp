/*
 * Sends a register write over the board link, sending it again while the answer is doubtful only
 * when the request is marked repeatable, and phrases why a write failed.
 */
#include "registers/RegisterWrites.h"

#include <algorithm>

LinkTask<CarriedOut> WriteRegister(BoardLink &link, const RegisterInfo &reg, uint32_t value, int tries)
{
    const LinkRequest request = LinkRequest::registerWrite(reg.address, value, reg.writeMayRepeat());
    // A non-repeatable write goes out once whatever tries says. A repeatable one goes out at least
    // once: tries 0 still sends once, and tries 3 sends up to three times, stopping at the first
    // outcome that is not Doubtful.
    const int sends = request.repeatable ? std::max(tries, 1) : 1;
    CarriedOut result;
    for (int send = 0; send < sends; ++send) {
        result = co_await link.exchange(request);
        if (result.outcome != CarriedOut::Outcome::Doubtful)
            break;
    }
    co_return result;
}

QString WriteFailureText(const RegisterInfo &reg, const CarriedOut &result)
{
    const QString name = QString::fromLatin1(reg.name);
    if (result.outcome == CarriedOut::Outcome::Doubtful && !reg.writeMayRepeat())
        return QStringLiteral("%1: written once; its confirmation is in doubt").arg(name);
    return QStringLiteral("write of %1: %2").arg(name, CarriedOutFailureText(result));
}
