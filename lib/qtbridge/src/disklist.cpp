/*
 * Keeps what is known about a device as std::any values under integer keys, and decides whether
 * two records mean the same bridge. The typed getters share one template that copies a value out
 * under data_lock, so they hand out no reference into the map. Copying and merging hold the data
 * locks of the records they read and change, while the base part is copied outside them.
 */
#include "qtbridge/disklist.h"

#include <QStandardItem>

#include "bridge/log.h"

namespace Dlist {
namespace {

// Reads `key` as T under `lock`; false for a missing key, false and logged
// (after the lock is given back) for a key of another type.
template <typename T>
bool typedValue(std::mutex& lock, const std::map<int32_t, std::any>& data, int32_t key, T& out) {
  std::string castError;
  {
    std::lock_guard<std::mutex> held(lock);
    const auto it = data.find(key);
    if (it == data.end()) return false;
    try {
      // The cast needs the exact stored type: a uint32_t cannot be read as int32_t. It throws
      // before the assignment, so out keeps the caller's value, which the fallback in
      // userDataNumber relies on.
      out = std::any_cast<T>(it->second);
      return true;
    } catch (const std::bad_any_cast& e) {
      castError = e.what();
    }
  }
  BL_LOG(LOG_CRITICAL, "%s", castError.c_str());
  return false;
}

}  // namespace

DEVICE_INF::DEVICE_INF() = default;

DEVICE_INF::DEVICE_INF(const DEVICE_INF& other) : dHandle(other) {
  std::lock_guard<std::mutex> lock(other.data_lock);
  user_data = other.user_data;
}

DEVICE_INF& DEVICE_INF::operator=(const DEVICE_INF& other) {
  if (this != &other) {
    dHandle::operator=(other);
    // Both locks are taken together without deadlock, even if another thread assigns the other way
    // round. The self check above keeps one mutex from being locked twice.
    std::scoped_lock lock(data_lock, other.data_lock);
    user_data = other.user_data;
  }
  return *this;
}

DEVICE_INF::~DEVICE_INF() = default;

bool DEVICE_INF::userData(int32_t key, std::string& out) const { return typedValue(data_lock, user_data, key, out); }
bool DEVICE_INF::userData(int32_t key, QModelIndex& out) const { return typedValue(data_lock, user_data, key, out); }
bool DEVICE_INF::userData(int32_t key, QStandardItem*& out) const {
  return typedValue(data_lock, user_data, key, out);
}
bool DEVICE_INF::userData(int32_t key, ICSeries& out) const { return typedValue(data_lock, user_data, key, out); }
bool DEVICE_INF::userData(int32_t key, uint32_t& out) const { return typedValue(data_lock, user_data, key, out); }
bool DEVICE_INF::userData(int32_t key, int32_t& out) const { return typedValue(data_lock, user_data, key, out); }

std::string DEVICE_INF::userDataString(int32_t key) const {
  std::string text;
  userData(key, text);
  return text;
}

uint32_t DEVICE_INF::userDataNumber(int32_t key, uint32_t fallback) const {
  uint32_t value = fallback;
  userData(key, value);
  return value;
}

bool DEVICE_INF::hasUserData(int32_t key) const {
  std::lock_guard<std::mutex> lock(data_lock);
  return user_data.count(key) != 0;
}

void DEVICE_INF::mergeUserData(const DEVICE_INF& other) {
  if (this == &other) return;
  std::scoped_lock lock(data_lock, other.data_lock);
  // Shared keys take the other record's value, keys found only here stay, and the handle is
  // untouched.
  for (const auto& [key, value] : other.user_data) user_data[key] = value;
}

bool DEVICE_INF::isSameDevice(const DEVICE_INF& other) const {
  // The IC id lives in eFuse and may be left at a value many bridges share;
  // the track id is drawn for each bridge. So two track ids decide.
  const uint32_t track = userDataNumber(KEY_TRACK_ID);
  const uint32_t otherTrack = other.userDataNumber(KEY_TRACK_ID);
  // Tracks 5 and 7 differ even with equal IC ids; with tracks 0 and 7 the IC ids decide.
  if (track != 0 && otherTrack != 0) return track == otherTrack;
  const uint32_t uuid = userDataNumber(KEY_IC_UUID, kNoIcUuid);
  // Two records without an IC id must not match each other, hence the test before the comparison.
  return uuid != kNoIcUuid && uuid == other.userDataNumber(KEY_IC_UUID, kNoIcUuid);
}

uint32_t currentThreadNumber() {
  // Numbering starts at 1 because close_fd stores 0 for a record without an owner.
  static std::atomic<uint32_t> next{1};
  thread_local const uint32_t number = next.fetch_add(1);
  return number;
}

void registerMetaTypes() {
  qRegisterMetaType<DEVICE_INF>("Dlist::DEVICE_INF");
  qRegisterMetaType<DLIST_SEL>("Dlist::DLIST_SEL");
  qRegisterMetaType<list*>("Dlist::list*");
}

}  // namespace Dlist
