#include "linux_device_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "device_path.h"
#include "errno_map.h"
#include "platform/win_error.h"
#include "sg_io.h"

namespace platform::linuxbackend {

int32_t LinuxDeviceIo::open(const std::string& path, NativeHandle* handle) {
  if (handle == nullptr) return kErrorInvalidParameter;
  *handle = kInvalidHandle;
  std::string nativePath;
  if (const int32_t result = nativeOpenPath(path, paths_, &nativePath)) return result;

  // A SCSI generic node is opened read-only: the kernel then lets through
  // the commands outside its list of harmless ones (vendor commands,
  // writes) only for a process with CAP_SYS_RAWIO, so the capability the
  // package gives the programs is what allows them, not the node's write
  // bit alone. Anything else keeps read-write (and a folder fails to open).
  struct stat before {};
  const bool generic = ::stat(nativePath.c_str(), &before) == 0 && S_ISCHR(before.st_mode) &&
                       major(before.st_rdev) == kScsiGenericMajor;
  const int fd = ::open(nativePath.c_str(), (generic ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errorFromErrno(errno, ErrnoSource::Open);
  auto device = std::make_shared<OpenDevice>(fd);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) == kScsiGenericMajor) {
    device->scsiGeneric = true;
    device->sgIndex = minor(st.st_rdev);
  }
  *handle = handles_.add(std::move(device));
  return kErrorSuccess;
}

int32_t LinuxDeviceIo::close(NativeHandle handle) {
  // The descriptor closes when the last request still using it returns.
  return handles_.remove(handle) ? kErrorSuccess : kErrorInvalidHandle;
}

int32_t LinuxDeviceIo::queryAdapter(NativeHandle handle, AdapterProperties* out) {
  const auto device = handles_.find(handle);
  if (!device) return kErrorInvalidHandle;
  if (out == nullptr) return kErrorInvalidParameter;
  if (!device->scsiGeneric) return kErrorInvalidFunction;
  const Sysfs sysfs(paths_.sys);
  out->alignmentMask = sysfs.dmaAlignmentMask(device->sgIndex);
  out->srbType = 0;
  out->maxTransferLength = sysfs.maxTransferLength(device->sgIndex);
  return kErrorSuccess;
}

int32_t LinuxDeviceIo::sendBuffered(NativeHandle handle, ScsiPassThroughBuffered& request) {
  const auto device = handles_.find(handle);
  if (!device) return kErrorInvalidHandle;
  if (request.spt.dataTransferLength > kBufferedDataMax) return kErrorInvalidParameter;
  return sendSgIo(device->fd, request.spt, request.data);
}

int32_t LinuxDeviceIo::sendDirect(NativeHandle handle, ScsiPassThroughDirect& request) {
  const auto device = handles_.find(handle);
  if (!device) return kErrorInvalidHandle;
  return sendSgIo(device->fd, request.spt, request.dataBuffer);
}

int32_t LinuxDeviceIo::deviceNumber(NativeHandle handle, DeviceNumber* out) {
  const auto device = handles_.find(handle);
  if (!device) return kErrorInvalidHandle;
  if (out == nullptr) return kErrorInvalidParameter;
  if (!device->scsiGeneric) return kErrorInvalidFunction;
  const auto type = deviceTypeOfScsiType(Sysfs(paths_.sys).scsiType(device->sgIndex));
  if (!type) return kErrorInvalidFunction;
  out->deviceType = *type;
  out->deviceNumber = device->sgIndex;
  return kErrorSuccess;
}

void LinuxDeviceIo::closeDescriptorForTest(NativeHandle handle) {
  const auto device = handles_.find(handle);
  if (!device) return;
  const int descriptor = device->fd.exchange(-1);
  if (descriptor >= 0) ::close(descriptor);
}

}  // namespace platform::linuxbackend
