/*
 * Carries out SCSI pass-through requests on simulated bridges and makes the calling thread wait as
 * long as each command would take. open() finds the slot and unit behind a path and stores them
 * with the slot's generation; slotOf() turns a handle back into a slot and refuses it once the
 * device has left. send() then checks the request, executes it under the slot's mutex, and spends
 * its time with that mutex released. Data time goes over the shared links when the slot has some,
 * otherwise it is a plain sleep.
 */
#include "sim_device_io.h"

#include <algorithm>
#include <thread>

#include "bench_nodes.h"
#include "bench_restart.h"
#include "platform/win_error.h"

namespace platform {
namespace {

bool toDirection(uint8_t dataIn, sim::Direction* out) {
  switch (dataIn) {
    case kDataOut: *out = sim::Direction::Out; return true;
    case kDataIn: *out = sim::Direction::In; return true;
    case kDataUnspecified: *out = sim::Direction::None; return true;
    default: return false;
  }
}

// The unit of a present slot that `path` names; false for none. Call with
// slot.mutex held.
bool unitNamed(const BenchSlot& slot, const std::string& path, uint8_t* unit) {
  // An absent slot matches nothing, so its paths cannot be opened until it is back.
  if (!slot.present()) return false;
  if (slot.hasDisk() && (samePath(path, physicalDrivePath(slot.deviceNumber)) || samePath(path, diskInterfacePath(slot)))) {
    *unit = 0;
    return true;
  }
  if (slot.hasCdRom() && (samePath(path, cdromPath(slot.cdromNumber)) || samePath(path, cdromInterfacePath(slot)))) {
    *unit = sim::kCdRomUnit;
    return true;
  }
  return false;
}

}  // namespace

SimDeviceIo::SimDeviceIo(Bench& bench) : bench_(bench) {}

// The entry is copied and the handle lock dropped before the slot's mutex is taken, so the two are
// not nested here. The slot comes back unlocked: a caller that reads changing state must lock it
// again, and the device may have left by then.
BenchSlot* SimDeviceIo::slotOf(NativeHandle handle, int32_t* status, uint8_t* unit) {
  OpenHandle open{};
  {
    std::lock_guard<std::mutex> lock(handlesMutex_);
    const auto it = handles_.find(handle);
    if (it == handles_.end()) {
      *status = kErrorInvalidHandle;
      return nullptr;
    }
    open = it->second;
  }
  std::lock_guard<std::mutex> lock(open.slot->mutex);
  // Presence alone is not enough: the generation noted at open() tells a device that left and came
  // back from the one the handle was opened on.
  if (!open.slot->present() || open.slot->generation != open.generation) {
    *status = kErrorDeviceNotConnected;
    return nullptr;
  }
  if (unit) *unit = open.unit;
  return open.slot;
}

int32_t SimDeviceIo::open(const std::string& path, NativeHandle* handle) {
  // A bridge whose return is due must be present before the search, or its path would not be
  // found.
  bringBackReturned(bench_);
  BenchSlot* found = nullptr;
  uint32_t generation = 0;
  uint8_t unit = 0;
  for (const auto& slot : bench_) {
    std::lock_guard<std::mutex> lock(slot->mutex);
    if (unitNamed(*slot, path, &unit)) {
      found = slot.get();
      generation = slot->generation;
      break;
    }
  }
  if (!found) return kErrorFileNotFound;
  std::lock_guard<std::mutex> lock(handlesMutex_);
  *handle = nextHandle_;
  // Handles run 0x100, 0x104, 0x108 and are not reused after close().
  nextHandle_ += 4;
  handles_[*handle] = {found, generation, unit};
  return kErrorSuccess;
}

int32_t SimDeviceIo::close(NativeHandle handle) {
  std::lock_guard<std::mutex> lock(handlesMutex_);
  return handles_.erase(handle) ? kErrorSuccess : kErrorInvalidHandle;
}

int32_t SimDeviceIo::queryAdapter(NativeHandle handle, AdapterProperties* out) {
  int32_t status = 0;
  BenchSlot* slot = slotOf(handle, &status);
  if (!slot) return status;
  out->alignmentMask = slot->bridge.config().alignmentMask;
  out->srbType = slot->bridge.config().srbType;
  out->maxTransferLength = slot->bridge.config().maxTransferLength;
  return kErrorSuccess;
}

int32_t SimDeviceIo::send(NativeHandle handle, ScsiPassThrough& spt, uint8_t* data,
                          PassThroughForm form) {
  int32_t status = 0;
  uint8_t unit = 0;
  BenchSlot* slot = slotOf(handle, &status, &unit);
  if (!slot) return status;
  sim::Direction direction;
  // `direction` is set only when toDirection() succeeds, and a null buffer is accepted only with a
  // length of 0.
  if (!toDirection(spt.dataIn, &direction) || spt.cdbLength > kMaxCdbLength ||
      (spt.dataTransferLength > 0 && data == nullptr))
    return kErrorInvalidParameter;
  if (form == PassThroughForm::Buffered && spt.dataTransferLength > kBufferedDataMax)
    return kErrorInvalidParameter;
  // Like the real driver, a direct buffer must honour the adapter's alignment.
  if (form == PassThroughForm::Direct &&
      (reinterpret_cast<uintptr_t>(data) & slot->bridge.config().alignmentMask))
    return kErrorInvalidParameter;

  // A host adapter refuses a transfer longer than it takes, as the kernel
  // does (EINVAL).
  const uint32_t hostLimit = slot->bridge.config().maxTransferLength;
  if (hostLimit != 0 && spt.dataTransferLength > hostLimit) return kErrorInvalidParameter;

  // One command at a time per bridge. Its time passes holding only this
  // bridge's command lock, so bridges work in parallel as on their own USB
  // links and the bench's state stays readable meanwhile.
  std::lock_guard<std::mutex> command(slot->commandMutex);
  sim::Reply reply;
  std::chrono::microseconds busy{0};
  uint64_t ownRate = 0;
  const uint32_t length = spt.dataTransferLength;
  {
    std::lock_guard<std::mutex> lock(slot->mutex);
    // The bridge may have left while this command waited for its turn, after slotOf() had found
    // it.
    if (!slot->present()) return kErrorDeviceNotConnected;
    reply = slot->bridge.execute(spt.cdb, spt.cdbLength, direction, data, length, unit);
    busy = slot->bridge.lastCommandTime();
    ownRate = slot->bridge.linkBytesPerSecond();
    slot->persist();  // written before its time passes: a host killed meanwhile keeps it
  }
  // The command's data on the bus, the rest (round trip, flash) its own.
  const std::chrono::microseconds own = sim::busTime(length, ownRate);
  // If the command takes 900 us and its data 600 us, 300 us are slept here and the data part
  // follows in dataTime(), where competing transfers can stretch it.
  if (busy - own > std::chrono::microseconds(0)) std::this_thread::sleep_for(busy - own);
  dataTime(*slot, length, ownRate, own);
  {
    std::lock_guard<std::mutex> lock(slot->mutex);
    // Done only after the command's time has passed, so this call does not take the bridge off
    // while the command still counts as running.
    takeOffIfRestarting(*slot);
  }
  // On a transport failure the request's status, sense and length stay as the caller set them.
  if (reply.transportError != 0) return reply.transportError;
  spt.scsiStatus = reply.status;
  std::copy(reply.sense.begin(), reply.sense.end(), spt.sense);
  // As the driver does: the length now says how many bytes moved.
  if (direction == sim::Direction::In) spt.dataTransferLength -= std::min(reply.residue, spt.dataTransferLength);
  return kErrorSuccess;
}

void SimDeviceIo::shareLinks(const std::vector<uint64_t>& linkBytesPerSecond,
                             std::vector<std::vector<size_t>> slotLinks) {
  bus_ = std::make_unique<SharedBus>(linkBytesPerSecond);
  // Lists beyond the bench are ignored, and a slot with an empty list gets no entry, which is how
  // dataTime() and moveData() know it has no shared link.
  for (size_t i = 0; i < slotLinks.size() && i < bench_.size(); ++i)
    if (!slotLinks[i].empty()) links_[bench_[i].get()] = std::move(slotLinks[i]);
}

void SimDeviceIo::dataTime(const BenchSlot& slot, uint64_t bytes, uint64_t ownRate, std::chrono::microseconds own) {
  const auto found = links_.find(&slot);
  if (found == links_.end() || ownRate == 0 || bytes == 0) {
    if (own.count() > 0) std::this_thread::sleep_for(own);
    return;
  }
  bus_->transfer(found->second, bytes, ownRate);
  // Counted after the transfer, so busBytes() does not include data still on its way.
  std::lock_guard<std::mutex> lock(busBytesMutex_);
  busBytes_[&slot] += bytes;
}

uint64_t SimDeviceIo::busBytes(size_t index) const {
  if (index >= bench_.size()) return 0;
  std::lock_guard<std::mutex> lock(busBytesMutex_);
  const auto found = busBytes_.find(bench_[index].get());
  return found == busBytes_.end() ? 0 : found->second;
}

void SimDeviceIo::moveData(size_t index, uint64_t bytes) {
  if (index >= bench_.size() || !links_.count(bench_[index].get())) return;
  BenchSlot& slot = *bench_[index];
  uint64_t ownRate = 0;
  {
    // The mutex covers only reading the rate and is released before the wait, which may be long.
    std::lock_guard<std::mutex> lock(slot.mutex);
    ownRate = slot.bridge.linkBytesPerSecond();
  }
  dataTime(slot, bytes, ownRate, sim::busTime(bytes, ownRate));
}

int32_t SimDeviceIo::sendBuffered(NativeHandle handle, ScsiPassThroughBuffered& request) {
  return send(handle, request.spt, request.data, PassThroughForm::Buffered);
}

int32_t SimDeviceIo::sendDirect(NativeHandle handle, ScsiPassThroughDirect& request) {
  return send(handle, request.spt, static_cast<uint8_t*>(request.dataBuffer),
              PassThroughForm::Direct);
}

int32_t SimDeviceIo::deviceNumber(NativeHandle handle, DeviceNumber* out) {
  int32_t status = 0;
  uint8_t unit = 0;
  BenchSlot* slot = slotOf(handle, &status, &unit);
  if (!slot) return status;
  std::lock_guard<std::mutex> lock(slot->mutex);
  out->deviceType = unit == sim::kCdRomUnit ? kCdRomDeviceType : kDiskDeviceType;
  out->deviceNumber = unit == sim::kCdRomUnit ? slot->cdromNumber : slot->deviceNumber;
  return kErrorSuccess;
}

}  // namespace platform
