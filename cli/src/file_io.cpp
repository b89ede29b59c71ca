#include "file_io.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/atomic_file.h"

namespace cli {

bool readWholeFile(const std::string& path, std::vector<uint8_t>* data, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    *error = "cannot read " + path;
    return false;
  }
  return true;
}

bool writeWholeFile(const std::string& path, const uint8_t* data, size_t length, std::string* error) {
  // The reason names the file or folder that failed.
  return platform::replaceFileAtomically(
      path, std::string_view(reinterpret_cast<const char*>(data), length), error);
}

}  // namespace cli
