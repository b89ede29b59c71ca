// A bridge that answers whatever the fuzzer says: every pass-through
// request takes its outcome from the input (a driver error, a non-GOOD
// status with sense data, or GOOD) and a data-in request takes its bytes
// from it, so the library reads answers a broken or hostile bridge could
// give. Opening, closing and the adapter facts are the simulated bench's.
// Once the input is used up every request fails as if the bridge had gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/host.h"
#include "platform/sim_host.h"

class HostileHost : public platform::Host {
 public:
  HostileHost();
  ~HostileHost() override;
  platform::DeviceIo& deviceIo() override;
  platform::StorageInterfaces& storage() override { return sim_->storage(); }
  platform::UsbTree& usbTree() override { return sim_->usbTree(); }
  platform::DeviceNotifications& notifications() override { return sim_->notifications(); }
  platform::RandomSource& random() override { return sim_->random(); }
  platform::DiskFormatter& diskFormat() override { return sim_->diskFormat(); }
  platform::VolumeControl& volumeControl() override { return sim_->volumeControl(); }

  // The answers of the requests to come.
  void answerWith(const uint8_t* data, size_t size);
  // From now on requests go to the simulated bridges, and their outcomes
  // and data are kept in the answer format: a healthy bridge's answers,
  // the seeds of the fuzz targets.
  void record();
  const std::string& recorded() const;
  // Bridge `index`'s path on the default bench, for dHandle::open.
  std::string bridgePath(size_t index = 0) const { return sim_->devicePath(index); }
  size_t bridgeCount() const { return sim_->bridgeCount(); }
  // Requests answered since answerWith (a hang shows as a count that grows
  // past any sane sequence).
  size_t requests() const;

 private:
  class Io;
  std::unique_ptr<platform::SimHost> sim_;
  std::unique_ptr<Io> io_;
};

// Installs a HostileHost as the process's host (once) and returns it.
HostileHost& installHostileHost();
