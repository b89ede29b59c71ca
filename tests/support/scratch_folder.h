// A fresh folder for one test's files, removed with everything in it when
// the test ends.
#pragma once

#include <string>

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Writes `content` to the named file, replacing it; returns its path.
  std::string write(const std::string& name, const std::string& content) const;
  // The named file's bytes; empty when it cannot be read.
  std::string read(const std::string& name) const;
  // The names in the folder, sorted.
  std::string listing() const;

 private:
  std::string path_;
};
