/*
 * Connects and disconnects the gadget by writing one line to the controller attribute, opened anew
 * for each write. Without an attribute file both calls succeed and touch nothing.
 */
#include "udc_binding.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace gadget {

UdcBinding::UdcBinding(std::string udcFile, std::string udcName)
    : udcFile_(std::move(udcFile)), udcName_(std::move(udcName)) {}

bool UdcBinding::bind(std::string* error) { return !managed() || writeLine(udcName_ + "\n", error); }

bool UdcBinding::unbind(std::string* error) { return !managed() || writeLine("\n", error); }

bool UdcBinding::writeLine(const std::string& line, std::string* error) {
  const int fd = ::open(udcFile_.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = udcFile_ + ": " + std::strerror(errno);
    return false;
  }
  ssize_t n;
  // A signal can interrupt the write before anything is written, so it is tried again.
  do {
    n = ::write(fd, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
  // Kept because close may change errno before the message is made.
  const int saved = errno;
  ::close(fd);
  if (n < 0) {
    *error = udcFile_ + ": writing \"" + line.substr(0, line.size() - 1) + "\": " + std::strerror(saved);
    return false;
  }
  return true;
}

}  // namespace gadget
