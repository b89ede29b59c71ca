// The identities a record carries: random UUIDs for runs and devices, the
// SHA-256 of an input file.
#pragma once

#include <string>

namespace records {

// A random (version 4) UUID, lower-case.
std::string newUuid();
// The SHA-256 of the file at `path` in lower-case hex; empty when it
// cannot be read (or is a folder).
std::string sha256OfFile(const std::string& path);

}  // namespace records
