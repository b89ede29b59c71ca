// A failed step inside one Opal operation: the message (printf-style) and
// the status the operation returns. Thrown and caught inside the operation,
// which logs the message once; it never leaves the library.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

class OpalFailure : public std::runtime_error {
 public:
  OpalFailure(int32_t status, const std::string& message)
      : std::runtime_error(message), status_(status) {}
  int32_t status() const { return status_; }

 private:
  int32_t status_;
};

[[noreturn]] void throwOpalFailure(int32_t status, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
