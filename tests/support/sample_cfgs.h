// The sample configuration files of the repository's configure/ folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

std::filesystem::path sampleCfgFolder();
// The .cfg file names in it, sorted.
std::vector<std::string> sampleCfgNames();

}  // namespace testsupport
