/*
 * Reads and writes whole small text files for the settings and the rule; writing replaces the file
 * in one step, so a reader does not meet half of it.
 */
#include "text_file.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/atomic_file.h"

namespace station {

// False means that the file could not be opened, and *text is then empty; an empty file gives
// true.
bool readTextFile(const std::string& path, std::string* text) {
  text->clear();
  std::ifstream in(path);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  *text = all.str();
  return true;
}

bool writeTextFile(const std::string& path, const std::string& text, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The error code is not looked at here: without the folder the replacement below fails and
  // reports it.
  fs::create_directories(fs::path(path).parent_path(), ec);
  if (!platform::replaceFileAtomically(path, text, error)) {
    *error = "cannot write " + path + ": " + *error;
    return false;
  }
  fs::permissions(path, fs::perms(0644), ec);  // every account reads the settings and the rule
  return true;
}

}  // namespace station
