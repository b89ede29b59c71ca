// Reads a configuration file (".cfg": "KEY = value" lines and ";" comment
// lines) into an ordered list of nodes, lets callers fetch and replace
// values by key, and writes the list back with the comments where they
// stood. Lookups and setters use the first node with exactly the key.
//
// Reading and writing are serialised process-wide (one lock each), so many
// threads may share one file as long as each uses its own parser object.
// Parsing and writing use the classic locale whatever the process-wide
// locale is; constructing a parser does not touch it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bridge/parser_node.h"

class GeneralParser {
 public:
  // Limits on what a .cfg may be. A file beyond them is refused as a
  // whole, so that nothing is written back over a file not fully read.
  static constexpr size_t kMaxFileSize = 1024 * 1024;
  static constexpr size_t kMaxLineLength = 4096;
  static constexpr size_t kMaxHexValueLength = 259;

  GeneralParser() = default;
  virtual ~GeneralParser() = default;

  // Clears the nodes and reads `path`. False when the file cannot be opened
  // or read, or breaks one of the limits above; a reason goes to standard
  // output after "GeneralParser Error: ". The nodes read before a failure
  // stay, but the parser then refuses to write until a read succeeds.
  [[nodiscard]] bool Read_CfgFile(const std::string& path);
  // Replaces the file at `path` with the nodes, atomically. 0, or -1 when
  // the file could not be written (the old file is then untouched), when
  // the last read failed, or when a line would be too long to read back.
  [[nodiscard]] int Write_CfgFile(const std::string& path);

  // True only for a NODE_STRING node; `out` is emptied first.
  bool Extract_KeyValue(const std::string& key, std::string& out) const;
  // True only for a NODE_BYTES node; `out` is emptied first.
  bool Extract_KeyValue(const std::string& key, std::vector<uint8_t>& out) const;
  // True when the key exists, whatever the kind; `out` is its number.
  bool Extract_KeyValue(const std::string& key, int64_t& out) const;

  // Replaces the text of a NODE_STRING node. False for another kind, a
  // missing key, or a text with a line break or NUL (it would not be one
  // line of the file any more).
  [[nodiscard]] bool Set_ParserNode(const std::string& key, const std::string& value);
  // Replaces the number of a NODE_HEX, NODE_DEC or NODE_BOOL node.
  [[nodiscard]] bool Set_ParserNode(const std::string& key, int64_t value);

  const std::vector<ParserNode>& nodes() const { return nodes_; }

 private:
  const ParserNode* find(const std::string& key) const;
  ParserNode* find(const std::string& key);
  bool parseLines(const std::string& content);

  std::vector<ParserNode> nodes_;
  bool lastReadFailed_ = false;
};
