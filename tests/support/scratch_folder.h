// A private temporary folder with helpers for the files of one test.
#pragma once

#include <string>

#include "temp_dir.h"

class ScratchFolder : public TempDir {
 public:
  // Writes `content` to the named file, replacing it; returns its path.
  std::string write(const std::string& name, const std::string& content) const;
  // The named file's bytes; empty when it cannot be read.
  std::string read(const std::string& name) const;
  // The names in the folder, sorted, one per line.
  std::string listing() const;
};
