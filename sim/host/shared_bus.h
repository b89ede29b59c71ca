// Shared USB links of the simulated bench: every bulk transfer of a bridge
// takes an equal share of each link between the bridge and its controller
// (a hub's upstream link, the controller) with the other transfers on that
// link at that moment, and never more than its own link's rate.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace platform {

// The schedule of the transfers on the links, in seconds on any clock: no
// threads, so the sharing can be followed step by step.
class BusSchedule {
 public:
  explicit BusSchedule(std::vector<uint64_t> linkBytesPerSecond) : capacity_(std::move(linkBytesPerSecond)) {}

  using Id = uint64_t;
  // A transfer of `bytes` over `links` (indexes of the capacities) that
  // its own link carries at `ownBytesPerSecond` at most, from `now`.
  Id start(double now, const std::vector<size_t>& links, uint64_t bytes, uint64_t ownBytesPerSecond);
  // When transfer `id` ends if the shares stay as they are at `now`.
  double finishTime(Id id, double now);
  // The transfer has ended (or is given up): its shares go to the others.
  void end(Id id, double now);
  // The rate transfer `id` moves at now.
  double rate(Id id) const;

 private:
  struct Transfer {
    std::vector<size_t> links;
    double remaining;  // bytes
    double ownRate;
  };
  void advance(double now);

  std::vector<uint64_t> capacity_;
  std::vector<size_t> active_ = std::vector<size_t>(capacity_.size(), 0);
  std::map<Id, Transfer> transfers_;
  double last_ = 0;
  Id next_ = 1;
};

// The schedule on the steady clock: transfer() returns when the bytes
// have moved.
class SharedBus {
 public:
  explicit SharedBus(std::vector<uint64_t> linkBytesPerSecond) : schedule_(std::move(linkBytesPerSecond)) {}
  void transfer(const std::vector<size_t>& links, uint64_t bytes, uint64_t ownBytesPerSecond);

 private:
  double now() const;

  const std::chrono::steady_clock::time_point epoch_ = std::chrono::steady_clock::now();
  std::mutex mutex_;
  std::condition_variable changed_;
  BusSchedule schedule_;
};

}  // namespace platform
