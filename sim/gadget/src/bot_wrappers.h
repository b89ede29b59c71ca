// The two wrappers of USB mass storage bulk-only transport: the command
// block wrapper the host sends first, and the status wrapper the device
// answers last. Both are little-endian on the wire.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace gadget {

constexpr uint32_t kCbwSignature = 0x43425355;  // "USBC"
constexpr uint32_t kCswSignature = 0x53425355;  // "USBS"
constexpr size_t kCbwLength = 31;
constexpr size_t kCswLength = 13;
constexpr uint8_t kMaxCdbLength = 16;

enum CswStatus : uint8_t { kCswPassed = 0, kCswFailed = 1, kCswPhaseError = 2 };

struct Cbw {
  uint32_t tag = 0;
  uint32_t dataLength = 0;
  bool dataIn = false;  // flags bit 7
  uint8_t lun = 0;
  uint8_t cdbLength = 0;
  std::array<uint8_t, kMaxCdbLength> cdb{};
};

// A CBW that is both valid (exactly 31 bytes, right signature) and
// meaningful (reserved bits clear, a CDB length of 1 to 16); nothing
// otherwise. The device stalls on anything else.
std::optional<Cbw> parseCbw(const uint8_t* data, size_t length);

std::array<uint8_t, kCswLength> makeCsw(uint32_t tag, uint32_t residue, CswStatus status);

}  // namespace gadget
