// How long the bridge takes for a command: the USB round trip, the data on
// the bus at the link's speed, and the flash's erase and program times.
// All zero (instant) unless a bench asks for them; unit tests keep it so.
#pragma once

#include <chrono>
#include <cstdint>

namespace sim {

struct TimingModel {
  uint32_t commandLatencyUs = 0;   // round trip of one command (command, status)
  uint64_t usb2BytesPerSecond = 0;  // bulk data rate on a USB 2.0 link; 0: no bus time
  uint64_t usb3BytesPerSecond = 0;  // on a USB 3 (SuperSpeed) link
  uint32_t pageProgramUs = 0;      // programming one 256-byte flash page
  uint32_t sectorEraseUs = 0;      // erasing one 4 KiB flash sector
  uint32_t restartMs = 0;          // a restart's time away, added to restart.delayMs
  uint32_t quickFormatMs = 0;      // a quick format of the drive: partition table and empty file system
};

bool operator==(const TimingModel& a, const TimingModel& b);

// Figures of real hardware (sources in docs/bench.md), as the demo bench
// and the benchmarks use them.
TimingModel realisticTiming();

// Flash work one command did: pages programmed and sectors erased first.
struct FlashWork {
  uint64_t pages = 0;
  uint64_t sectors = 0;
  // Programming `length` bytes at `offset` erases every 4 KiB sector and
  // programs every 256-byte page the range touches.
  void addWrite(uint32_t offset, uint32_t length);
};

// The bus time of `dataBytes` at `bytesPerSecond` (0: none), rounded up.
std::chrono::microseconds busTime(uint64_t dataBytes, uint64_t bytesPerSecond);

// The time one command takes on the bridge.
std::chrono::microseconds commandTime(const TimingModel& model, uint32_t dataBytes, bool superSpeed,
                                      const FlashWork& flash);

}  // namespace sim
