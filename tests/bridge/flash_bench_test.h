// A KX5530B bridge with 4 MiB of flash, running its flash firmware, unlocked
// for flash writes: the bench of the flash writing tests.
#pragma once

#include <gtest/gtest.h>

#include "bridge/sptiupdate_p.h"
#include "recording_host.h"
#include "sim/bridge.h"

class FlashBenchTest : public SimBridgeTest {
 protected:
  void SetUp() override {
    sim::BridgeConfig c;
    c.modelId = 7;
    c.flashSize = 4u << 20;
    c.bootMode = "flash";
    useBench({c});
    ASSERT_EQ(SptiUpdate_p().fw_write_unlock(device()), 0);  // flash writes follow the unlock
  }
};
