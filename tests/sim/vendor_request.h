// Builds vendor CDBs and runs them straight on a simulated bridge.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "protocol/vendor_protocol.h"
#include "sim/bridge.h"

namespace simtest {

using Cdb = std::array<uint8_t, protocol::kCdbLength>;

inline Cdb vendorCdb(uint8_t opcode, uint8_t code, uint32_t param, uint32_t length) {
  Cdb cdb{};
  cdb[0] = opcode;
  cdb[protocol::kCdbCommandByte] = code;
  for (int i = 0; i < 4; ++i) {
    cdb[protocol::kCdbParamOffset + i] = uint8_t(param >> (8 * i));
    cdb[protocol::kCdbLengthOffset + i] = uint8_t(length >> (8 * i));
  }
  return cdb;
}

// A data-in vendor command (opcode 0xE2) reading data.size() bytes.
inline sim::Reply readCommand(sim::Bridge& bridge, uint8_t code, uint32_t param,
                              std::vector<uint8_t>& data) {
  const Cdb cdb = vendorCdb(protocol::kOpRead, code, param, uint32_t(data.size()));
  return bridge.execute(cdb.data(), cdb.size(), sim::Direction::In, data.data(), uint32_t(data.size()));
}

// A data-out vendor command (opcode 0xE3) sending `data`.
inline sim::Reply writeCommand(sim::Bridge& bridge, uint8_t code, uint32_t param,
                               std::vector<uint8_t> data) {
  const Cdb cdb = vendorCdb(protocol::kOpWrite, code, param, uint32_t(data.size()));
  return bridge.execute(cdb.data(), cdb.size(), sim::Direction::Out, data.data(), uint32_t(data.size()));
}

inline std::vector<uint8_t> le32(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

inline uint32_t le32(const std::vector<uint8_t>& d) {
  return uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 | uint32_t(d[3]) << 24;
}

// The host's memory write: set the address (0x10), then one transfer (0x11).
inline sim::Reply writeMemory(sim::Bridge& bridge, uint32_t address, const std::vector<uint8_t>& data) {
  const sim::Reply set = writeCommand(bridge, protocol::cmd::kMemWriteAddr, address, le32(address));
  if (set.status != sim::kStatusGood) return set;
  return writeCommand(bridge, protocol::cmd::kMemWriteData, 0, data);
}

// The host's write unlock: the raw boot mode, then the unlock block it
// selects. The firmware takes boot and flash changes only after it.
inline sim::Reply unlockWrites(sim::Bridge& bridge) {
  std::vector<uint8_t> mode(1);
  (void)readCommand(bridge, protocol::cmd::kBootMode, 0, mode);
  const protocol::MemBlock block = mode[0] == protocol::kUnlockRawBootModeFlash
                                       ? protocol::kUnlockBlockFlash
                                       : protocol::kUnlockBlockRomOrGolden;
  std::vector<uint8_t> scratch(block.length);
  return readCommand(bridge, protocol::cmd::kMemRead, block.address, scratch);
}

inline std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> d(size);
  for (size_t i = 0; i < size; ++i) d[i] = uint8_t(i * 31 + seed);
  return d;
}

}  // namespace simtest
