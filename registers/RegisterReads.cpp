#include "registers/RegisterReads.h"

#include "link/Frames.h"
#include "registers/RegisterText.h"

QString RegisterReads::failureText(const QString &why) const
{
    return QStringLiteral("read of %1: %2").arg(ReadName(*failed), why);
}

RegisterReads ReadRegisters(BoardLink &link, const std::vector<const RegisterInfo *> &registers)
{
    std::vector<CommandPayload> requests;
    for (const RegisterInfo *reg : registers)
        requests.push_back(MakePayload(reg->address, 0));
    const std::vector<CarriedOut> results = link.CarryOutAllConfirmed(requests);
    RegisterReads reads;
    for (size_t i = 0; i < results.size(); ++i) {
        if (!results[i].done()) {
            reads.failed = registers[i];
            reads.failure = results[i];
            return reads;
        }
        reads.words.push_back(ReplyData(results[i].reply));
    }
    return reads;
}
