#include "station/file_capabilities.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdint>

namespace station {
namespace {

// The layout of security.capability (little-endian 32-bit words): the
// revision in the top byte of the first word with the effective flag in
// bit 0, then permitted and inheritable of the low 32 capabilities, then
// of the high 32 (revisions 2 and 3; 3 adds the owner of the name space).
constexpr uint32_t kRevisionMask = 0xff000000u;
constexpr uint32_t kRevision1 = 0x01000000u;
constexpr uint32_t kRevision2 = 0x02000000u;
constexpr uint32_t kRevision3 = 0x03000000u;
constexpr uint32_t kEffective = 0x000001u;
constexpr int kCapSysRawio = 17;

uint32_t word(const unsigned char* bytes, size_t index) {
  const unsigned char* at = bytes + index * 4;
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

}  // namespace

bool hasRawIoCapability(const std::string& programFile, std::string* why) {
  struct stat info;
  if (::stat(programFile.c_str(), &info) != 0) {
    *why = "missing";
    return false;
  }
  unsigned char bytes[24] = {};
  const ssize_t size = ::getxattr(programFile.c_str(), "security.capability", bytes, sizeof bytes);
  if (size < 0) {
    *why = errno == ENODATA || errno == ENOTSUP ? "no file capabilities" : "its capabilities cannot be read";
    return false;
  }
  const uint32_t magic = size >= 4 ? word(bytes, 0) : 0;
  const uint32_t revision = magic & kRevisionMask;
  const bool sizeFits = (revision == kRevision1 && size == 12) || (revision == kRevision2 && size == 20) ||
                        (revision == kRevision3 && size == 24);
  if (!sizeFits) {
    *why = "capabilities in a form this program does not know";
    return false;
  }
  if (!(word(bytes, 1) & (1u << kCapSysRawio))) {
    *why = "capabilities without cap_sys_rawio";
    return false;
  }
  if (!(magic & kEffective)) {
    *why = "cap_sys_rawio permitted but not effective";
    return false;
  }
  return true;
}

}  // namespace station
