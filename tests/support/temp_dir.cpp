/*
 * Creates a uniquely named folder and deletes it with its contents on destruction.
 */
#include "temp_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "batchline-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code, a failed removal does not throw.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}
