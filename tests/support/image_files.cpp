#include "image_files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

ImageFiles::ImageFiles() {
  std::string pattern = (std::filesystem::temp_directory_path() / "batchline-img-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  dir_ = pattern;
}

ImageFiles::~ImageFiles() {
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::string ImageFiles::write(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = dir_ + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string ImageFiles::image(const std::string& name, const FwImageSpec& spec, size_t payloadSize,
                              uint32_t seed) {
  return write(name, buildFwImage(spec, patternPayload(payloadSize, seed)));
}
