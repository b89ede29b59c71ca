/*
 * Keeps one temporary folder per process and writes whole files for the fuzz targets. Seeds go to
 * the folder named by the environment instead, through the same byte-writing overload.
 */
#include "scratch.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

struct Scratch {
  Scratch() {
    // mkdtemp fills in the X's in place, so these are writable arrays; the result points into them
    // and is copied to path before they go.
    char shm[] = "/dev/shm/batchline-fuzz-XXXXXX";
    char tmp[] = "/tmp/batchline-fuzz-XXXXXX";
    const char* made = mkdtemp(shm);
    if (!made) made = mkdtemp(tmp);
    if (!made) std::abort();
    path = made;
  }
  ~Scratch() {
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

}  // namespace

const std::string& fuzzScratch() {
  // Destroyed on a normal exit, std::exit included; an abort leaves the folder behind.
  static Scratch scratch;
  return scratch.path;
}

void writeFuzzFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!file) std::abort();
}

void writeFuzzFile(const std::string& path, const std::string& text) {
  writeFuzzFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

bool seeding() { return std::getenv("BATCHLINE_FUZZ_SEEDS") != nullptr; }

void writeSeed(const std::string& name, const uint8_t* data, size_t size) {
  const char* folder = std::getenv("BATCHLINE_FUZZ_SEEDS");
  if (!folder) return;
  std::filesystem::create_directories(folder);
  writeFuzzFile(std::string(folder) + "/" + name, data, size);
}

void writeSeed(const std::string& name, const std::string& bytes) {
  writeSeed(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
