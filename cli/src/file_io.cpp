#include "file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/atomic_file.h"

namespace cli {

bool readWholeFile(const std::string& path, std::vector<uint8_t>* data, std::string* error,
                   uint64_t maxBytes) {
  data->clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  // istream::read turns a failing read (a folder, an I/O error) into badbit
  // instead of an exception.
  constexpr size_t kPiece = 1 << 16;
  while (data->size() <= maxBytes) {
    const size_t at = data->size();
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kPiece, maxBytes + 1 - at));
    data->resize(at + want);
    errno = 0;
    in.read(reinterpret_cast<char*>(data->data() + at), static_cast<std::streamsize>(want));
    data->resize(at + static_cast<size_t>(in.gcount()));
    if (in.bad()) {
      const int cause = errno;
      *error = "cannot read " + path + (cause ? std::string(": ") + std::strerror(cause) : "");
      return false;
    }
    if (!in) break;  // end of file
  }
  if (data->size() > maxBytes) {
    *error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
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
