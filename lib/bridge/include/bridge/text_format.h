// printf-style formatting into a std::string, for the failure texts that
// multi-step operations raise and log once at their boundary.
#pragma once

#include <string>

std::string textf(const char* format, ...) __attribute__((format(printf, 1, 2)));
