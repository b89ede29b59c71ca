// A simulated bench of our own making installed as the OS host, and the
// Qt application object that queued signals and socket notifiers need.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>

#include "platform/sim_host.h"

// The process's application object, made on first use.
QCoreApplication& qtApp();

// Runs the event loop until `done` holds or `timeoutMs` passed; the result
// of `done` at the end.
bool processEventsUntil(const std::function<bool()>& done, int timeoutMs = 5000);

class DiscoveryTest : public ::testing::Test {
 protected:
  void TearDown() override;
  // Installs a bench built from `options`; fails the test when it cannot.
  void install(const platform::SimHostOptions& options);
  platform::SimHost& bench() { return *bench_; }

 private:
  platform::SimHost* bench_ = nullptr;
};
