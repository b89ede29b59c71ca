#include "text_file.h"

#include <fstream>
#include <sstream>

namespace station {

bool readTextFile(const std::string& path, std::string* text) {
  text->clear();
  std::ifstream in(path);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  *text = all.str();
  return true;
}

}  // namespace station
