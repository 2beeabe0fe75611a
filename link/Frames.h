// The 9-byte frames of the board link. A CommandFrame (PC to board) is 1, 64, 0, the five bytes
// of an SPI telegram and the checksum; a ReplyFrame (board to PC) carries a status byte (100 when
// the board carried out the request) and a 32-bit data word, most significant byte first.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int FrameSize = 9;
inline constexpr int PayloadSize = 8;

using CommandPayload = std::array<uint8_t, PayloadSize>; // frame bytes 0..7
using CommandFrame = std::array<uint8_t, FrameSize>;
using ReplyFrame = std::array<uint8_t, FrameSize>;

inline constexpr uint8_t FrameByte0 = 1;
inline constexpr uint8_t FrameByte1 = 64;
inline constexpr uint8_t FrameByte2 = 0;
inline constexpr uint8_t ReplyStatusGood = 100;

inline constexpr int ReplyStatusIndex = 2;
inline constexpr int TelegramIndex = 3; // first telegram byte in a command frame
inline constexpr int ReplyAddressIndex = 3; // the request's address byte, where the board echoes it
inline constexpr int ReplyDataIndex = 4; // first data byte in a reply frame

// The address byte of a read of the RAM port (RAM_ACCESS, 0x7F): the board answers it one
// telegram late, with the reply to the next telegram.
inline constexpr uint8_t RamReadAddressByte = 0x7F;
// Bit 7 of a telegram's address byte marks a write.
inline constexpr uint8_t WriteFlag = 0x80;
inline constexpr uint8_t RamWriteAddressByte = RamReadAddressByte | WriteFlag;

// The sum of the bytes modulo 256.
constexpr uint8_t Checksum(const uint8_t *bytes, int count)
{
    unsigned sum = 0;
    for (int i = 0; i < count; ++i)
        sum += bytes[i];
    return uint8_t(sum);
}

// Bytes 0..7 of a request that carries the telegram.
constexpr CommandPayload MakePayload(uint8_t addressByte, uint32_t data)
{
    return {FrameByte0, FrameByte1, FrameByte2, addressByte, uint8_t(data >> 24),
            uint8_t(data >> 16), uint8_t(data >> 8), uint8_t(data)};
}

// The payload followed by its checksum.
constexpr CommandFrame MakeCommandFrame(const CommandPayload &payload)
{
    CommandFrame frame{};
    for (int i = 0; i < PayloadSize; ++i)
        frame[i] = payload[i];
    frame[PayloadSize] = Checksum(payload.data(), PayloadSize);
    return frame;
}

constexpr uint8_t ReplyStatus(const ReplyFrame &reply)
{
    return reply[ReplyStatusIndex];
}

// The data word of a frame (bytes 4..7), most significant byte first.
constexpr uint32_t FrameData(const uint8_t *frame)
{
    return uint32_t(frame[4]) << 24 | uint32_t(frame[5]) << 16 | uint32_t(frame[6]) << 8 | uint32_t(frame[7]);
}

constexpr uint32_t ReplyData(const ReplyFrame &reply)
{
    return FrameData(reply.data());
}

// The RAM port's data word: the entry index in bits 31..16 and the entry's value in bits 15..0,
// in a request and in the reply that carries the entry (whose index a board may leave 0).
constexpr uint32_t RamWord(int entry, uint16_t value)
{
    return uint32_t(entry) << 16 | value;
}
constexpr int RamEntryOf(uint32_t word)
{
    return int(word >> 16);
}
constexpr uint16_t RamValueOf(uint32_t word)
{
    return uint16_t(word);
}

// A read of RAM entry `entry`, answered with the reply to the next telegram; a write of value to it.
constexpr CommandPayload RamReadPayload(int entry)
{
    return MakePayload(RamReadAddressByte, RamWord(entry, 0));
}
constexpr CommandPayload RamWritePayload(int entry, uint16_t value)
{
    return MakePayload(RamWriteAddressByte, RamWord(entry, value));
}
