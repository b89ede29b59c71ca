// Reads a configuration file (".cfg": "KEY = value" lines and ";" comment
// lines) into an ordered list of nodes, lets callers fetch and replace
// values by key, and writes the file back. Writing changes only the values
// that were set to something new: every other byte of the file as it was
// read (comments, order, spacing, line ends, lines the reader skipped)
// stays. Lookups and setters use the first node with exactly the key.
// A UTF-8 byte-order mark in front of the first line is skipped (and kept).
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
  // Replaces the file at `path`, atomically, with the file as last read in
  // which the value of every node set to a new value is rewritten in place.
  // 0, or -1 when the file could not be written (the old file is then
  // untouched), when the last read failed, or when a line would be too long
  // to read back.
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

  // Where the first node with `key` stood in the file last read: its line
  // number (from 1) and its value text as written (trimmed of spaces).
  // False when there is no such node.
  bool keySource(const std::string& key, int* line, std::string* valueText) const;

 private:
  // Where a node stood in `source_`, and its value as read.
  struct NodeSource {
    int line = 0;
    size_t lineBegin = 0;
    size_t lineEnd = 0;  // before the line's LF
    size_t valueBegin = 0;
    size_t valueEnd = 0;
    ParserNode asRead;
  };

  const ParserNode* find(const std::string& key) const;
  ParserNode* find(const std::string& key);
  bool parseLines(const std::string& content);
  // The file with every changed value rewritten; false when a rewritten
  // line would be too long to read back.
  bool composeFile(std::string* content) const;

  std::vector<ParserNode> nodes_;
  std::vector<NodeSource> sources_;  // one per node
  std::string source_;               // the file as last read, byte for byte
  bool lastReadFailed_ = false;
};
