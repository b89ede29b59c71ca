#include "sample_cfgs.h"

#include <algorithm>

namespace testsupport {

std::filesystem::path sampleCfgFolder() {
  // From the build's own record of the source tree: __FILE__ may be a
  // relative path when the compiler runs through a cache.
  return std::filesystem::path(BATCHLINE_SOURCE_DIR) / "configure";
}

std::vector<std::string> sampleCfgNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(sampleCfgFolder()))
    if (entry.path().extension() == ".cfg") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testsupport
