/*
 * Fills a timing model from a JSON object through a table that gives each key its range and its
 * target field, with a failure passed back as readJsonObject's result.
 */
#include "bench_timing_file.h"

#include "json_object.h"

namespace platform {
namespace {

constexpr uint32_t kMaxMicroseconds = 10000000;  // 10 s for one command or flash step
// Too large for 32 bits, hence the 64-bit type and suffix.
constexpr uint64_t kMaxRate = 100000000000ull;   // 100 GB/s, beyond any USB link

}  // namespace

bool readTimingSection(const JsonField& f, const QJsonValue& v, sim::TimingModel* t) {
  *t = {};
  // The model was reset to its defaults just above, so a field whose key does not appear keeps its
  // default and nothing from an earlier read survives. Zero is accepted for every key.
  return readJsonObject(f, v, {
      {"command_latency_us", [&](auto& k, auto& x) { return k.number(x, 0, kMaxMicroseconds, &t->commandLatencyUs); }},
      {"usb2_bytes_per_second", [&](auto& k, auto& x) { return k.number(x, 0, kMaxRate, &t->usb2BytesPerSecond); }},
      {"usb3_bytes_per_second", [&](auto& k, auto& x) { return k.number(x, 0, kMaxRate, &t->usb3BytesPerSecond); }},
      {"page_program_us", [&](auto& k, auto& x) { return k.number(x, 0, kMaxMicroseconds, &t->pageProgramUs); }},
      {"sector_erase_us", [&](auto& k, auto& x) { return k.number(x, 0, kMaxMicroseconds, &t->sectorEraseUs); }},
      {"restart_ms", [&](auto& k, auto& x) { return k.number(x, 0, 600000, &t->restartMs); }},
      {"quick_format_ms", [&](auto& k, auto& x) { return k.number(x, 0, 600000, &t->quickFormatMs); }},
  });
}

}  // namespace platform
