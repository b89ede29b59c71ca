// The device handle: an opened bridge with the adapter properties cached on
// first use. Device records derive from it, so any record can be passed
// where a dHandle is expected.
#pragma once

#include <cstdint>

class dHandle_p;

class dHandle {
 public:
  dHandle();
  // Copies share the OS handle and the cached adapter properties (not the
  // register base); only one of the copies may close it.
  dHandle(const dHandle& other);
  dHandle& operator=(const dHandle& other);
  virtual ~dHandle();

  // Opens `path` for shared read/write. 0 or the OS error code; the cached
  // properties stay as they are.
  [[nodiscard]] int32_t open(const char* path);
  // -1 when not open or when the OS refuses; 0 after closing.
  int32_t close();
  bool is_invalid() const;

  dHandle_p* d_func() const { return d; }

 private:
  dHandle_p* d;
};
