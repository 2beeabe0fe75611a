// One entry of the link log: a frame the board link reported, with what a reply needs to be
// read (the request it answers, the RAM read whose entry it carries). 48 bytes, never allocated
// on its own: the log's rings hold entries by value.
#pragma once

#include "link/Frames.h"
#include "link/LinkTap.h"

#include <array>
#include <cstdint>

struct LinkLogEntry {
    uint64_t seq = 0;        // its number among all entries of the log, in the order they came
    uint64_t timeUs = 0;     // since the port was opened
    int32_t exchangeUs = -1; // Received, NoReply: since the request was sent
    int32_t discarded = 0;   // Discarded: how many bytes
    // Sent, Received, NoReply: the data word of the request (the one answered or given up).
    uint32_t requestData = 0;
    LinkFrameEvent::Kind kind = LinkFrameEvent::Kind::Sent;
    std::array<uint8_t, FrameSize> bytes{}; // Sent, Received: the frame
    uint8_t requestAddress = 0;             // Sent, Received, NoReply: the request's address byte
    // The status poll's traffic: its requests and replies, and bytes discarded while its
    // request was in flight.
    bool poll = false;
    bool badChecksum = false; // Received: byte 8 is not the sum of bytes 0..7
    // Received: the RAM entry whose value the reply carries, as the link tells it
    // (LinkFrameEvent::ramEntry).
    bool carriesRamEntry = false;
    uint16_t ramEntry = 0;
};
static_assert(sizeof(LinkLogEntry) <= 48, "the rings' sizes at capacity are stated with LinkLog");
