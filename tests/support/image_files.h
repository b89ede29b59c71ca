// Firmware image files for tests, built by the image builder in a private
// temporary folder that disappears with the fixture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bridge/fw_image_builder.h"
#include "temp_dir.h"

class ImageFiles {
 public:
  const std::string& dir() const { return dir_.path(); }
  // Writes `bytes` as file `name` in the folder and returns its path.
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes);
  // Builds an image of `recipe` with a patterned payload and writes it.
  std::string image(const std::string& name, const FwImageRecipe& recipe, size_t payloadSize,
                    uint32_t seed = 1);

 private:
  TempDir dir_;
};
