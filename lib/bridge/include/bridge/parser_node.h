// One stored line of a configuration file: its key, the kind of its value
// as the text showed it, the value, and the comment lines above it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum ValueKind : int32_t {
  NODE_NONE = 0,    // matched no kind; never stored
  NODE_BYTES = 1,   // "01 02 ff"
  NODE_HEX = 2,     // "0x12ab"
  NODE_DEC = 3,     // "-5"
  NODE_STRING = 4,  // "\"text\""
  NODE_BOOL = 5,    // "yes", "off", ...
};

struct ParserNode {
  std::string key;
  ValueKind kind = NODE_NONE;
  std::vector<uint8_t> bytes;  // NODE_BYTES
  int64_t number = 0;          // NODE_HEX, NODE_DEC; 0 or 1 for NODE_BOOL
  std::string text;            // NODE_STRING: between the quotes; NODE_BOOL: the word in lower case
  std::vector<std::string> comments;  // comment and empty lines just above, verbatim

  bool operator==(const ParserNode& other) const {
    return key == other.key && kind == other.kind && bytes == other.bytes &&
           number == other.number && text == other.text && comments == other.comments;
  }
};
