// This process's resident memory and open descriptors, as the long-shift
// programs report them.
#pragma once

#include <dirent.h>

#include <fstream>
#include <string>

// VmRSS from /proc/self/status, in KiB; -1 when it cannot be read.
inline long residentKib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Entries of /proc/self/fd, without the one the listing itself opens.
inline long openDescriptors() {
  long n = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (const dirent* e = ::readdir(dir)) n += e->d_name[0] != '.';
    ::closedir(dir);
  }
  return n - 1;
}
