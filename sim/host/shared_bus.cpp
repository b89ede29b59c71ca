/*
 * Computes how long transfers take when they compete for links, then makes the calling threads
 * wait that long. The schedule keeps the bytes each transfer has left and brings them up to date
 * before the set of transfers changes, so elapsed time is charged at the shares that held during
 * it. SharedBus guards the schedule with one mutex, and each start or end wakes the waiting
 * transfers to work out their finish again.
 */
#include "shared_bus.h"

#include <algorithm>
#include <limits>

namespace platform {

double BusSchedule::rate(Id id) const {
  const Transfer& t = transfers_.at(id);
  double rate = t.ownRate;
  // The tightest link decides: 400 bytes/s shared by 2 transfers gives 200, so an own rate of 300
  // is cut to 200. Capacity 0 sets no limit.
  for (size_t link : t.links)
    if (capacity_[link] != 0) rate = std::min(rate, double(capacity_[link]) / double(active_[link]));
  return rate;
}

void BusSchedule::advance(double now) {
  if (now <= last_) return;
  const double elapsed = now - last_;
  std::map<Id, double> rates;
  for (const auto& [id, t] : transfers_) rates[id] = rate(id);
  for (auto& [id, t] : transfers_) t.remaining = std::max(0.0, t.remaining - rates[id] * elapsed);
  last_ = now;
}

BusSchedule::Id BusSchedule::start(double now, const std::vector<size_t>& links, uint64_t bytes,
                                   uint64_t ownBytesPerSecond) {
  advance(now);
  const Id id = next_++;
  // With no limit on its links either, the division in finishTime() gives 0 and the transfer ends
  // at once.
  const double own = ownBytesPerSecond == 0 ? std::numeric_limits<double>::infinity() : double(ownBytesPerSecond);
  transfers_[id] = {links, double(bytes), own};
  for (size_t link : links) ++active_[link];
  return id;
}

double BusSchedule::finishTime(Id id, double now) {
  advance(now);
  const Transfer& t = transfers_.at(id);
  if (t.remaining <= 0) return now;
  return now + t.remaining / rate(id);
}

void BusSchedule::end(Id id, double now) {
  advance(now);
  const auto it = transfers_.find(id);
  if (it == transfers_.end()) return;
  for (size_t link : it->second.links) --active_[link];
  transfers_.erase(it);
}

double SharedBus::now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch_).count();
}

void SharedBus::transfer(const std::vector<size_t>& links, uint64_t bytes, uint64_t ownBytesPerSecond) {
  std::unique_lock<std::mutex> lock(mutex_);
  const BusSchedule::Id id = schedule_.start(now(), links, bytes, ownBytesPerSecond);
  changed_.notify_all();  // the others' shares are smaller now
  for (;;) {
    const double t = now();
    const double finish = schedule_.finishTime(id, t);
    if (finish <= t) break;
    changed_.wait_until(lock, epoch_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                           std::chrono::duration<double>(finish)));
  }
  schedule_.end(id, now());
  changed_.notify_all();
}

}  // namespace platform
