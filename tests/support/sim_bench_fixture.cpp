/*
 * Installs a default simulated bench before each test and uninstalls it afterwards.
 */
#include "sim_bench_fixture.h"

#include <string>

void SimBenchTest::SetUp() {
  std::string error;
  std::unique_ptr<platform::SimHost> host = platform::createSimHost({}, &error);
  ASSERT_TRUE(host) << error;
  // Taken before the move empties the pointer.
  bench_ = host.get();
  platform::installHost(std::move(host));
}

void SimBenchTest::TearDown() {
  platform::uninstallHost();
  bench_ = nullptr;
}

platform::SimHost& SimBenchTest::bench() { return *bench_; }
