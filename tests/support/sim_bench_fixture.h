// A test fixture with the simulated bench (the default four bridges, no
// state folder) installed as the process's OS host.
#pragma once

#include <gtest/gtest.h>

#include "platform/sim_host.h"

class SimBenchTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  platform::SimHost& bench();

 private:
  platform::SimHost* bench_ = nullptr;  // owned by the installed host
};
