// A host that wraps the simulated bench and records what the transport asks
// of the OS layer: adapter queries and every request with its form, CDB and
// data buffer address.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sim_host.h"
#include <gtest/gtest.h>

#include "bridge/dhandle.h"
#include "sim/bridge_config.h"

struct RecordedRequest {
  std::vector<uint8_t> cdb;
  platform::PassThroughForm form;
  uint8_t direction;
  uint32_t length;
  uintptr_t dataAddress;  // direct form only
  int32_t result;
};

class RecordingHost : public platform::Host {
 public:
  explicit RecordingHost(std::unique_ptr<platform::SimHost> sim);
  ~RecordingHost() override;
  platform::DeviceIo& deviceIo() override;
  platform::StorageInterfaces& storage() override;
  platform::UsbTree& usbTree() override;
  platform::DeviceNotifications& notifications() override;
  platform::RandomSource& random() override;
  platform::DiskFormatter& diskFormat() override { return sim_->diskFormat(); }
  platform::VolumeControl& volumeControl() override { return sim_->volumeControl(); }

  platform::SimHost& sim() { return *sim_; }
  int adapterQueries() const;
  const std::vector<RecordedRequest>& requests() const;
  void clear();

 private:
  class Io;
  std::unique_ptr<platform::SimHost> sim_;
  std::unique_ptr<Io> io_;
};

// Fixture: installs a RecordingHost over a bench of the given bridges (the
// default bench when none are given) and opens the first bridge.
class SimBridgeTest : public ::testing::Test {
 protected:
  void TearDown() override;
  // Builds the bench and opens bridge `open` (0-based).
  void useBench(const std::vector<sim::BridgeConfig>& bridges = {}, size_t open = 0);
  dHandle& device() { return *device_; }
  sim::Bridge& bridge(size_t index = 0) { return host_->sim().bridge(index); }
  RecordingHost& host() { return *host_; }
  // Requests whose CDB byte 0 is `opcode` and (for vendor commands) byte 4 is `command`.
  size_t countRequests(uint8_t opcode, int command = -1) const;

 private:
  RecordingHost* host_ = nullptr;
  std::unique_ptr<dHandle> device_;  // fresh per bench: a handle caches adapter facts
};
