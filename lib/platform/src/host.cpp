#include "platform/host.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>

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

void report(const ScsiPassThrough& request, PassThroughForm form, int32_t result) {
  if (observer()) observer()({&request, form, result});
}

}  // namespace

Host& installHost(std::unique_ptr<Host> host) {
  installed() = std::move(host);
  return *installed();
}

void uninstallHost() { installed().reset(); }

bool hasHost() { return installed() != nullptr; }

Host& host() {
  if (!installed()) {
    std::fputs("platform: no OS host installed\n", stderr);
    std::abort();
  }
  return *installed();
}

int32_t sendBuffered(NativeHandle handle, ScsiPassThroughBuffered& request) {
  const int32_t result = host().deviceIo().sendBuffered(handle, request);
  report(request.spt, PassThroughForm::Buffered, result);
  return result;
}

int32_t sendDirect(NativeHandle handle, ScsiPassThroughDirect& request) {
  const int32_t result = host().deviceIo().sendDirect(handle, request);
  report(request.spt, PassThroughForm::Direct, result);
  return result;
}

void setPassThroughObserver(PassThroughObserver obs) { observer() = std::move(obs); }

}  // namespace platform
