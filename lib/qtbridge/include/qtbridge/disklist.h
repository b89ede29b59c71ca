// Device records and the device list. A record is at once the device handle
// through which commands reach a bridge and a small keyed store of facts
// about it (paths, identity, display name, the user-interface items that
// show it). A timed lock keeps two threads from opening one record at once.
#pragma once

#include <QMetaType>
#include <QModelIndex>
#include <any>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/dhandle.h"
#include "bridge/ic_series.h"

class QStandardItem;

namespace Dlist {

// A small number naming the calling thread, never 0.
uint32_t currentThreadNumber();

// User-data keys; each key always holds the one type named beside it.
enum DeviceKey : int32_t {
  KEY_DEVICE_PATH = 2,           // std::string: what open_fd opens
  KEY_DEVICE_NAME = 3,           // std::string: product string, then the display name
  KEY_IC_SERIES = 22,            // ICSeries
  KEY_TRACK_ID = 23,             // uint32_t
  KEY_IC_UUID = 24,              // uint32_t: 0xFFFFFFFF when none
  KEY_INTERFACE_PATH = 101,      // std::string: disk or CD-ROM interface path
  KEY_NOTIFY_CLASS = 102,        // uint32_t: hot-plug records only; 1 disk, 2 CD-ROM, 4 volume
  KEY_DEVICE_NUMBER = 103,       // int32_t: -1 when the path names no device number
  KEY_PARENT_INSTANCE_ID = 104,  // std::string: the USB storage function's node
  KEY_INSTANCE_ID = 105,         // std::string: the disk's (CD-ROM's) own node
  KEY_TREE_INDEX = 501,          // QModelIndex: the device's item in the search's model
  KEY_TABLE_ITEM = 1000,         // QStandardItem*: + column of the device table
};

// Set by the search and the arrival handler: uint32_t 1 when the record's
// disk or CD-ROM interface is reached over USB. A format step refuses a disk
// without it (device numbers alone do not tell a system disk apart).
constexpr int32_t KEY_USB_DISK = 110;

// Set with KEY_USB_DISK, std::string each, empty where the system has no
// such name: the USB port path of the bridge ("1-3.2"), the device's nodes
// as a Linux user names them ("/dev/sg2 /dev/sdc") and its by-path links
// (space-separated). Shown to people; the program opens KEY_DEVICE_PATH.
constexpr int32_t KEY_USB_PORT = 111;
constexpr int32_t KEY_LINUX_NAMES = 112;
constexpr int32_t KEY_BY_PATH = 113;

constexpr uint32_t kNoIcUuid = 0xFFFFFFFF;

class DEVICE_INF : public dHandle {
 public:
  DEVICE_INF();
  // A copy starts closed to locking: a new unlocked lock, no owner, the same
  // OS handle value (not a duplicate) and a deep copy of the user data.
  DEVICE_INF(const DEVICE_INF& other);
  // Copies the handle state and the user data; the lock and the owner stay.
  DEVICE_INF& operator=(const DEVICE_INF& other);
  // Does not close the OS handle.
  ~DEVICE_INF() override;

  // Typed getters: true and *out set when the key holds that type. A missing
  // key gives false and leaves out untouched; a key of another type logs the
  // cast failure and gives false.
  bool userData(int32_t key, std::string& out) const;
  bool userData(int32_t key, QModelIndex& out) const;
  bool userData(int32_t key, QStandardItem*& out) const;
  bool userData(int32_t key, ICSeries& out) const;
  bool userData(int32_t key, uint32_t& out) const;
  bool userData(int32_t key, int32_t& out) const;
  // The string of `key`, or an empty string.
  std::string userDataString(int32_t key) const;
  // A number of `key`, or `fallback` when it is missing or of another type.
  uint32_t userDataNumber(int32_t key, uint32_t fallback = 0) const;
  bool hasUserData(int32_t key) const;

  // Stores `value` under `key`, replacing whatever the key held.
  template <typename T>
  void setUserData(int32_t key, const T& value) {
    std::lock_guard<std::mutex> lock(data_lock);
    user_data[key] = value;
  }
  void setUserData(int32_t key, const char* value) { setUserData(key, std::string(value)); }

  // Every key of `other` is copied over (inserted where missing); keys only
  // this record has stay.
  void mergeUserData(const DEVICE_INF& other);

  // Whether both records describe one bridge. When both hold a track id
  // (not 0), they are the same exactly when the track ids are equal,
  // whatever their IC UUIDs say (bridges can share an eFuse IC id). Else
  // they are the same when both hold one IC UUID that is not 0xFFFFFFFF; a
  // missing UUID is none, so two records without any id are never the same.
  bool isSameDevice(const DEVICE_INF& other) const;

  // Opens KEY_DEVICE_PATH for the calling thread; test the result with
  // is_invalid(). The owner's nested open returns the open handle at once.
  // Any other thread waits for the lock (at most 10 s) and opens the device
  // itself, so no thread ever works on a handle another thread may close.
  DEVICE_INF& open_fd();
  // Closes what the calling thread opened: 0; -1 when the OS refused. A
  // thread that does not own the record does nothing and gets 0.
  int32_t close_fd();

  // The thread that holds the record open; 0 when none.
  uint32_t owner() const { return owner_thread.load(); }
  // True when the calling thread holds the record open: after open_fd, the
  // test that the handle is this thread's to use.
  bool openedHere() const { return owner() == currentThreadNumber() && !is_invalid(); }

  // How long open_fd waits for another thread to close the record.
  static constexpr int kOpenWaitMs = 10000;

 private:
  // A record in the search's list is read by the worker that runs it while
  // the arrival handler merges new facts into it: every access to the user
  // data takes this lock (getters hand out copies).
  mutable std::mutex data_lock;
  std::map<int32_t, std::any> user_data;
  // A plain mutex taken by polling (see open_fd), not a timed one: its
  // timed wait is a C library call ThreadSanitizer does not follow.
  std::mutex open_lock;
  std::atomic<uint32_t> owner_thread{0};
};

// The records of one search, by value, in discovery order. Clearing or
// destroying the list destroys its records.
class list : public std::vector<DEVICE_INF> {
 public:
  list() = default;
  list(const list&) = default;
  list& operator=(const list&) = default;
  virtual ~list() = default;
};

// A selection: pointers into a list, valid until that list is next cleared.
class DLIST_SEL : public std::vector<DEVICE_INF*> {
 public:
  using std::vector<DEVICE_INF*>::vector;
};

// Registers "Dlist::DEVICE_INF", "Dlist::DLIST_SEL" and "Dlist::list*" with
// the meta-type system. Safe to call more than once.
void registerMetaTypes();

}  // namespace Dlist

Q_DECLARE_METATYPE(Dlist::DEVICE_INF)
Q_DECLARE_METATYPE(Dlist::DLIST_SEL)
Q_DECLARE_METATYPE(Dlist::list*)
