// A request to the board and what it is: which reply may answer it, how its answer is proven,
// and what sending it twice would do on the chip.
#pragma once

#include "link/Frames.h"

#include <cstdint>

struct LinkRequest {
    enum class Kind {
        PollRead,      // the status poll's read: a reply that passes the board's checks is taken at
                       // once; one that does not, only once nothing else came while the link listened
        RegisterRead,  // a read of the user's: its answer is confirmed by listening after it
        RegisterWrite, // a write of the user's: confirmed by listening, unless its reply echoes the data
        RamRead,       // answered one telegram late; the RAM transfer proves its answers block by block
        RamWrite,      // the RAM transfer proves these block by block too
        MarkerRead,    // a read whose answer the RAM transfer knows, at a block's end: taken at once
        SampleRead,    // a capture's read: proven as the poll's are
        BatchRead,     // one of several reads that their caller listens after once, at the end
    };
    Kind kind = Kind::RegisterRead;
    CommandPayload payload{};
    // Sending it again changes nothing on the chip: reads, RAM writes and the register writes the
    // catalogue marks so (not the counters, nor a write that clears flags).
    bool repeatable = true;
    // A reply later than this is given up on: the board's limit, or less for a request that is
    // simply asked again when its reply is lost.
    uint32_t limitMs = 1000;

    uint8_t addressByte() const { return payload[TelegramIndex]; }
    uint32_t data() const { return FrameData(payload.data()); }
    bool isWrite() const { return addressByte() & WriteFlag; }

    static LinkRequest pollRead(uint8_t address) { return {Kind::PollRead, MakePayload(address, 0)}; }
    static LinkRequest registerRead(uint8_t address) { return {Kind::RegisterRead, MakePayload(address, 0)}; }
    static LinkRequest registerWrite(uint8_t address, uint32_t value, bool repeatable)
    {
        return {Kind::RegisterWrite, MakePayload(uint8_t(address | WriteFlag), value), repeatable};
    }
    static LinkRequest ramRead(int entry, uint32_t limitMs)
    {
        return {Kind::RamRead, RamReadPayload(entry), true, limitMs};
    }
    static LinkRequest ramWrite(int entry, uint16_t value, uint32_t limitMs)
    {
        return {Kind::RamWrite, RamWritePayload(entry, value), true, limitMs};
    }
    static LinkRequest sampleRead(uint8_t address) { return {Kind::SampleRead, MakePayload(address, 0)}; }
    static LinkRequest batchRead(uint8_t address) { return {Kind::BatchRead, MakePayload(address, 0)}; }
    static LinkRequest markerRead(uint8_t address, uint32_t limitMs)
    {
        return {Kind::MarkerRead, MakePayload(address, 0), true, limitMs};
    }
};
