/*
 * Holds the process's one OS host and passes device calls through it. openDevice records the path
 * of each handle, sendBuffered and sendDirect report every request with its result and that path
 * to the observer, and closeDevice drops the record. The mutex covers the path table alone, so
 * install the host and the observer before other threads use them.
 */
#include "platform/host.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace platform {
namespace {

std::unique_ptr<Host>& installed() {
  static std::unique_ptr<Host> host;
  return host;
}

PassThroughObserver& observer() {
  static PassThroughObserver obs;
  return obs;
}

// The path each open handle was opened under. Backends never reuse a
// handle, so a closed one cannot lend its name to a later device.
struct OpenPaths {
  std::mutex mutex;
  std::map<NativeHandle, std::string> paths;
};

OpenPaths& openPaths() {
  static OpenPaths open;
  return open;
}

std::string pathOf(NativeHandle handle) {
  OpenPaths& open = openPaths();
  std::lock_guard<std::mutex> lock(open.mutex);
  const auto it = open.paths.find(handle);
  return it == open.paths.end() ? std::string() : it->second;
}

// Forgets the path of `handle`, or of every handle when it is null (a new
// host hands out its own handles).
void forgetPaths(const NativeHandle* handle) {
  OpenPaths& open = openPaths();
  std::lock_guard<std::mutex> lock(open.mutex);
  if (handle)
    open.paths.erase(*handle);
  else
    open.paths.clear();
}

// Per thread, so one thread's origin never labels another thread's requests; it stays until
// setRequestOrigin is called again.
thread_local std::string requestOrigin;

void report(NativeHandle handle, const ScsiPassThrough& request, PassThroughForm form, int32_t result) {
  // pathOf returns a copy and has released the mutex by the time the observer runs, so the
  // observer may itself open or close devices. The request pointer refers to the caller's object:
  // copy what must outlast the call.
  if (observer()) observer()({&request, form, result, pathOf(handle), requestOrigin});
}

}  // namespace

Host& installHost(std::unique_ptr<Host> host) {
  forgetPaths(nullptr);
  installed() = std::move(host);
  // The reference is good until the next installHost or uninstallHost.
  return *installed();
}

void uninstallHost() {
  forgetPaths(nullptr);
  installed().reset();
}

bool hasHost() { return installed() != nullptr; }

Host& host() {
  if (!installed()) {
    std::fputs("platform: no OS host installed\n", stderr);
    std::abort();
  }
  return *installed();
}

int32_t openDevice(const std::string& path, NativeHandle* handle) {
  const int32_t status = host().deviceIo().open(path, handle);
  if (status == 0) {
    OpenPaths& open = openPaths();
    std::lock_guard<std::mutex> lock(open.mutex);
    open.paths[*handle] = path;
  }
  return status;
}

int32_t closeDevice(NativeHandle handle) {
  const int32_t status = host().deviceIo().close(handle);
  // After a failed close the handle keeps its path, so later reports can still name the device.
  if (status == 0) forgetPaths(&handle);
  return status;
}

int32_t sendBuffered(NativeHandle handle, ScsiPassThroughBuffered& request) {
  const int32_t result = host().deviceIo().sendBuffered(handle, request);
  report(handle, request.spt, PassThroughForm::Buffered, result);
  return result;
}

int32_t sendDirect(NativeHandle handle, ScsiPassThroughDirect& request) {
  const int32_t result = host().deviceIo().sendDirect(handle, request);
  report(handle, request.spt, PassThroughForm::Direct, result);
  return result;
}

void setPassThroughObserver(PassThroughObserver obs) { observer() = std::move(obs); }

void setRequestOrigin(const std::string& origin) { requestOrigin = origin; }

}  // namespace platform
