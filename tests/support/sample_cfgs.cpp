#include "sample_cfgs.h"

#include <algorithm>

namespace testsupport {

std::filesystem::path sampleCfgFolder() {
  // tests/support/ -> the repository root.
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "configure";
}

std::vector<std::string> sampleCfgNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(sampleCfgFolder()))
    if (entry.path().extension() == ".cfg") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testsupport
