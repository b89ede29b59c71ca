// A host's side of bulk-only transport in a few lines: builds CBWs from the
// wire layout and drives the device's transport until it waits for the
// next packet, recording what it saw on the bulk pipes.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "bulk_only_transport.h"

namespace gadgettest {

// Command block wrapper laid out byte by byte: "USBC", tag, transfer
// length, flags (bit 7: data in), LUN, CB length, then the CB padded to 16.
inline std::vector<uint8_t> cbw(uint32_t tag, uint32_t length, bool in, uint8_t lun,
                                std::vector<uint8_t> cb) {
  std::vector<uint8_t> w = {0x55, 0x53, 0x42, 0x43};
  for (uint32_t v : {tag, length}) {
    for (int i = 0; i < 4; ++i) w.push_back(uint8_t(v >> (8 * i)));
  }
  w.push_back(in ? 0x80 : 0x00);
  w.push_back(lun);
  w.push_back(uint8_t(cb.size()));
  cb.resize(16, 0);
  w.insert(w.end(), cb.begin(), cb.end());
  return w;
}

struct Csw {
  bool present = false;
  bool signatureOk = false;
  uint32_t tag = 0;
  uint32_t residue = 0;
  uint8_t status = 0xFF;
};

struct Wire {
  std::vector<std::string> events;  // "data", "halt-in", "halt-out", "halt-both", "csw"
  std::vector<uint8_t> dataIn;
  Csw csw;
};

inline uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// Hands the device `packets` one per receive, until it asks for more than
// there is; records everything it does on the way.
inline Wire drive(gadget::BulkOnlyTransport& t, std::deque<std::vector<uint8_t>> packets) {
  using Step = gadget::BulkOnlyTransport::Step;
  Wire wire;
  for (int guard = 0; guard < 1000; ++guard) {
    const auto next = t.next();
    switch (next.step) {
      case Step::Receive: {
        if (packets.empty()) return wire;
        const auto p = packets.front();
        packets.pop_front();
        t.received(p.data(), p.size());
        break;
      }
      case Step::Send:
        if (next.length == 13 && le32(next.data) == 0x53425355) {
          wire.events.push_back("csw");
          wire.csw = {true, true, le32(next.data + 4), le32(next.data + 8), next.data[12]};
        } else {
          wire.events.push_back("data");
          wire.dataIn.insert(wire.dataIn.end(), next.data, next.data + next.length);
        }
        t.done();
        break;
      case Step::HaltIn:
        wire.events.push_back("halt-in");
        t.done();
        break;
      case Step::HaltOut:
        wire.events.push_back("halt-out");
        t.done();
        break;
      case Step::HaltBoth:
        wire.events.push_back("halt-both");
        t.done();
        break;
    }
  }
  return wire;
}

}  // namespace gadgettest
