/*
 * Formats a printf-style message into a 512-byte buffer and throws it together with the status.
 */
#include "opal_failure.h"

#include <cstdarg>
#include <cstdio>

void throwOpalFailure(int32_t status, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  // Longer text is cut to 511 characters, and a formatting error gives an empty message; the
  // status is thrown either way.
  if (std::vsnprintf(text, sizeof text, format, args) < 0) text[0] = '\0';
  va_end(args);
  throw OpalFailure(status, text);
}
