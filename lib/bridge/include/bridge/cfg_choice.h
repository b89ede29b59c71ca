// Which configuration files fit a chip model. The configuration folder
// holds one .cfg per chip model, named after it; a device's model selects
// a pattern its files match and the file it usually takes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CfgChoice {
  std::string modelPattern;   // searched in a file name (no folder)
  std::string preferredFile;  // the model's usual file
};

// The row for a chip model id (as the identification table numbers the
// models); 0 (no device) and unknown ids get the general pattern and
// "KX5530.cfg".
CfgChoice cfg_choice(uint16_t modelId);
// Matches the names of files that belong to some chip model.
std::string cfg_general_pattern();

// Orders the listed file names for a model: the preferred file first (if
// listed), then the other names that fit the model in reverse listing
// order, then the names of no model in listing order. Names of another
// model are dropped.
std::vector<std::string> orderCfgFiles(const std::vector<std::string>& names, const CfgChoice& choice);
