/*
 * Writes given bytes, or an image built from a recipe, into the private folder and returns the
 * path.
 */
#include "image_files.h"

#include <fstream>

std::string ImageFiles::write(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = dir_.file(name);
  // A second write under the same name replaces the file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string ImageFiles::image(const std::string& name, const FwImageRecipe& recipe, size_t payloadSize,
                              uint32_t seed) {
  return write(name, buildFwImage(recipe, patternPayload(payloadSize, seed)));
}
