// Firmware image files for tests, built by the image builder in a scratch
// folder that disappears with the fixture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bridge/fw_image_builder.h"

class ImageFiles {
 public:
  ImageFiles();
  ~ImageFiles();
  ImageFiles(const ImageFiles&) = delete;
  ImageFiles& operator=(const ImageFiles&) = delete;

  const std::string& dir() const { return dir_; }
  // Writes `bytes` as file `name` in the folder and returns its path.
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes);
  // Builds an image of `spec` with a patterned payload and writes it.
  std::string image(const std::string& name, const FwImageSpec& spec, size_t payloadSize,
                    uint32_t seed = 1);

 private:
  std::string dir_;
};
