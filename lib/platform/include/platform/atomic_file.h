// Replacing a file's contents so that no reader and no crash ever sees half
// a file: configuration files and settings the program rewrites go through
// here.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Writes `content` to a temporary file in the folder of `path`, flushes it
// to the disk and renames it over `path`. A process killed at any moment,
// a full disk or a failed write leaves the old file (or no file, if there
// was none) in place. The new file keeps the old one's permission bits.
// Returns false, with a one-line reason in *error (may be null), when any
// step fails; no temporary file is left behind then. Temporaries that
// earlier replacements of the same file left when their process was killed
// (".NAME.tmp-XXXXXX" beside it, no live writer holding their lock) are
// removed first.
[[nodiscard]] bool replaceFileAtomically(const std::string& path, std::string_view content,
                                         std::string* error);

}  // namespace platform
