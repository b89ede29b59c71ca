/*
 * Estimates the duration of a simulated command. FlashWork accumulates the pages and sectors its
 * writes touch, and commandTime prices them with a TimingModel, adding command latency and bus
 * time.
 */
#include "sim/timing_model.h"

#include <tuple>

namespace sim {
namespace {

constexpr uint32_t kPage = 256;
constexpr uint32_t kSector = 4096;

uint64_t unitsTouched(uint32_t offset, uint32_t length, uint32_t unit) {
  // Last unit index minus first, plus one: offset 255, length 2, unit 256 gives 1 - 0 + 1 = 2.
  // Widening to 64 bits keeps offset + length from wrapping.
  return length == 0 ? 0 : (uint64_t(offset) + length - 1) / unit - offset / unit + 1;
}

}  // namespace

bool operator==(const TimingModel& a, const TimingModel& b) {
  // A field missing from these ties would let differing models compare equal.
  return std::tie(a.commandLatencyUs, a.usb2BytesPerSecond, a.usb3BytesPerSecond, a.pageProgramUs, a.sectorEraseUs,
                  a.restartMs, a.quickFormatMs) == std::tie(b.commandLatencyUs, b.usb2BytesPerSecond,
                                                            b.usb3BytesPerSecond, b.pageProgramUs, b.sectorEraseUs,
                                                            b.restartMs, b.quickFormatMs);
}

TimingModel realisticTiming() {
  TimingModel t;
  t.commandLatencyUs = 250;
  t.usb2BytesPerSecond = 35000000;
  t.usb3BytesPerSecond = 350000000;
  t.pageProgramUs = 700;     // 256-byte page, 16 Mbit SPI NOR, typical
  t.sectorEraseUs = 45000;   // 4 KiB sector, typical
  t.restartMs = 1500;
  t.quickFormatMs = 2000;
  return t;
}

void FlashWork::addWrite(uint32_t offset, uint32_t length) {
  // Counts add up per call, so two writes within one page count it twice.
  pages += unitsTouched(offset, length, kPage);
  sectors += unitsTouched(offset, length, kSector);
}

std::chrono::microseconds busTime(uint64_t dataBytes, uint64_t bytesPerSecond) {
  // Rounds up: 512 bytes at 35000000 per second take 15 us, not 14. A zero rate costs no time and
  // avoids dividing by zero.
  return std::chrono::microseconds(bytesPerSecond == 0 ? 0 : (dataBytes * 1000000 + bytesPerSecond - 1) / bytesPerSecond);
}

std::chrono::microseconds commandTime(const TimingModel& model, uint32_t dataBytes, bool superSpeed,
                                      const FlashWork& flash) {
  const uint64_t rate = superSpeed ? model.usb3BytesPerSecond : model.usb2BytesPerSecond;
  return std::chrono::microseconds(model.commandLatencyUs + flash.pages * model.pageProgramUs +
                                   flash.sectors * model.sectorEraseUs) +
         busTime(dataBytes, rate);
}

}  // namespace sim
