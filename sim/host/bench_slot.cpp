/*
 * Keeps a slot's two independent reasons for absence, away and unplugged, and tells the listener
 * when their combined result changes. Each transition runs through changePresence, which compares
 * present() before and after. Coming back restarts the bridge, saves its state and raises the
 * generation, before the listener hears of it. The transitions take no lock themselves.
 */
#include "bench_slot.h"

namespace platform {

BenchSlot::BenchSlot(const sim::BridgeConfig& config, std::string slotKey, uint32_t diskNumber,
                     uint32_t cdrom, std::string folder)
    : bridge(config),
      key(std::move(slotKey)),
      volumeDir(std::move(folder)),
      deviceNumber(diskNumber),
      cdromNumber(cdrom),
      medium(config.medium) {
  // A configured delay of 0 counts as well: the slot starts unplugged and waits for
  // startPlugInClock.
  unplugged = config.plugInMs.has_value();
  updatePath();
}

void BenchSlot::persist() {
  if (stateDir.empty()) return;
  std::string error;
  // The save is attempted every time, but a later error does not replace the first.
  if (!bridge.saveChanges(stateDir, &error) && saveError.empty()) saveError = error;
}

namespace {

// Runs `change` and tells the listener whether the slot left or arrived.
template <typename Change>
void changePresence(BenchSlot& slot, Change change) {
  // A change that leaves presence as it was is silent: unplugging a slot that is already away
  // tells the listener nothing.
  const bool before = slot.present();
  change();
  if (!slot.listener || before == slot.present()) return;
  if (before) slot.listener->left(slot);
  else slot.listener->arrived(slot);
}

}  // namespace

void BenchSlot::goAway() {
  changePresence(*this, [this] { away = true; });
  cdromAnnouncedAt.reset();  // a unit never announced is not announced as leaving
}

void BenchSlot::returnFromRestart() {
  const uint32_t late = bridge.config().restart.cdromLateMs;
  // Set before the slot is announced, so that the listener can already see in arrived() that the
  // CD-ROM unit is still to come.
  if (hasCdRom() && late > 0) cdromAnnouncedAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(late);
  changePresence(*this, [this] {
    away = false;
    bridge.restart();
    persist();  // what it runs now
    ++generation;
  });
}

void BenchSlot::unplug() {
  changePresence(*this, [this] { unplugged = true; });
  cdromAnnouncedAt.reset();
}

void BenchSlot::announceLateCdRom(std::chrono::steady_clock::time_point now) {
  // While the slot is absent the time is kept rather than cleared.
  if (!cdromAnnouncedAt || now < *cdromAnnouncedAt || !present()) return;
  cdromAnnouncedAt.reset();
  if (listener) listener->cdromArrived(*this);
}

void BenchSlot::plugIn() {
  // Cleared even when the slot is already plugged in, or the due time would be found again on each
  // pass.
  plugsInAt.reset();
  if (!unplugged) return;
  changePresence(*this, [this] {
    unplugged = false;
    if (away) return;  // still restarting: it comes back when its time is up
    bridge.restart();
    persist();  // what it runs now
    ++generation;
  });
}

// A slot with disk 2 and CD-ROM 0 gets \\.\PHYSICALDRIVE2; without a disk it gets \\.\CDROM0.
void BenchSlot::updatePath() { path = hasDisk() ? physicalDrivePath(deviceNumber) : cdromPath(cdromNumber); }

std::string physicalDrivePath(uint32_t number) { return "\\\\.\\PHYSICALDRIVE" + std::to_string(number); }

std::string cdromPath(uint32_t number) { return "\\\\.\\CDROM" + std::to_string(number); }

}  // namespace platform
