#include "default_bench.h"

namespace platform {
namespace {

sim::BridgeConfig bridge(const char* name, int modelId, const char* revision, uint32_t jedecId,
                         uint32_t flashSize, uint32_t maxBufSize, uint64_t seed) {
  sim::BridgeConfig c;
  c.name = name;
  c.modelId = modelId;
  c.productRevision = revision;
  c.jedecId = jedecId;
  c.flashSize = flashSize;
  c.maxBufSize = maxBufSize;
  c.seed = seed;
  c.bootMode = "flash";  // running a generated normal image
  return c;
}

}  // namespace

std::vector<sim::BridgeConfig> defaultBench() {
  constexpr uint32_t kMiB = 1u << 20;
  // Chips of series 1, 3, 6 and 8; model 2 needs a revision of the older
  // register block, whose package field is wide enough for its package 4.
  // Flash identification as the bridge returns it: capacity code (2^n bytes),
  // memory type, manufacturer, 0.
  std::vector<sim::BridgeConfig> bench = {
      bridge("bench-1", 2, "1.00", 0x00EF4015, 2 * kMiB, 0x10000, 1),
      bridge("bench-2", 7, "2.02", 0x00C84016, 4 * kMiB, 0x8000, 2),
      bridge("bench-3", 18, "1.01", 0x00EF4014, 1 * kMiB, 0x4000, 3),
      bridge("bench-4", 23, "2.01", 0x00C22015, 2 * kMiB, 0x10000, 4),
  };
  // bench-4's drive is an Opal drive as delivered: not owned, MBR shadowing off.
  bench[3].opal.present = true;
  return bench;
}

SimUsbLayout defaultUsbLayout() {
  SimUsbLayout layout;
  SimUsbController controller;
  controller.rootHub = "root";
  layout.controllers = {controller};
  // Bench order is topology order: bench-1 to bench-3 on the external hub,
  // the keyboard, then bench-4 on the root hub.
  layout.hubs = {
      {"root", "USB Root Hub (USB 3.0)", 4, {{1, "hub-a"}, {2, "keyboard"}, {3, "bench-4"}}, ""},
      {"hub-a", "Generic USB Hub", 4, {{1, "bench-1"}, {2, "bench-2"}, {4, "bench-3"}}, ""},
  };
  SimUsbDevice keyboard;
  keyboard.id = "keyboard";
  layout.devices = {keyboard};
  return layout;
}

}  // namespace platform
