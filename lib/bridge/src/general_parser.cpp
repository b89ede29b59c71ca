#include "bridge/general_parser.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <system_error>

#include "bridge/console_output.h"
#include "cfg_value.h"
#include "platform/atomic_file.h"

namespace {

// One lock for every read and one for every write of any .cfg file.
std::mutex& readMutex() {
  static std::mutex m;
  return m;
}
std::mutex& writeMutex() {
  static std::mutex m;
  return m;
}

void reportError(const std::string& text) {
  consolePrint("GeneralParser Error: " + text + "\n");
}

std::string trimSpaces(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

struct KeyAndValue {
  std::string key;
  std::string value;
};

// The key is the text before the first "=" (leading "=" skipped), the value
// the text after it up to the first CR (leading CRs skipped); a line
// without "=" is all key.
KeyAndValue splitLine(const std::string& line) {
  KeyAndValue kv;
  const size_t keyStart = line.find_first_not_of('=');
  if (keyStart == std::string::npos) return kv;
  const size_t eq = line.find('=', keyStart);
  if (eq == std::string::npos) {
    kv.key = trimSpaces(line.substr(keyStart));
    return kv;
  }
  kv.key = trimSpaces(line.substr(keyStart, eq - keyStart));
  size_t valueStart = line.find_first_not_of('\r', eq + 1);
  if (valueStart == std::string::npos) valueStart = line.size();
  const size_t valueEnd = line.find('\r', valueStart);
  kv.value = trimSpaces(line.substr(valueStart, valueEnd == std::string::npos ? std::string::npos
                                                                              : valueEnd - valueStart));
  return kv;
}

// Reads at most `limit` + 1 bytes, so that a device or an endless stream
// cannot make the read unbounded. Stream failures raise std::ios_base::failure.
std::string readAtMost(std::ifstream& in, size_t limit) {
  std::string content;
  char chunk[16 * 1024];
  while (content.size() <= limit && in) {
    const size_t wanted = std::min(sizeof chunk, limit + 1 - content.size());
    in.read(chunk, static_cast<std::streamsize>(wanted));
    content.append(chunk, static_cast<size_t>(in.gcount()));
  }
  return content;
}

}  // namespace

bool GeneralParser::Read_CfgFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(readMutex());
  nodes_.clear();
  lastReadFailed_ = true;

  std::ifstream in(path, std::ios::in | std::ios::binary);
  if (!in.is_open()) {
    reportError("Open cfg file failed.");
    return false;
  }
  std::string content;
  try {
    in.exceptions(std::ios::badbit);
    content = readAtMost(in, kMaxFileSize);
  } catch (const std::ios_base::failure& e) {
    reportError(std::string(e.what()) + "\nError Code: " + e.code().category().name() + ":" +
                std::to_string(e.code().value()));
    return false;
  }
  if (content.size() > kMaxFileSize) {
    reportError("The cfg file is larger than " + std::to_string(kMaxFileSize) + " bytes.");
    return false;
  }
  if (content.find('\0') != std::string::npos) {
    reportError("The cfg file is not a text file (it holds NUL bytes).");
    return false;
  }
  if (!parseLines(content)) return false;
  lastReadFailed_ = false;
  return true;
}

bool GeneralParser::parseLines(const std::string& content) {
  std::vector<std::string> pending;
  size_t start = 0;
  int lineNumber = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    // As a text-mode read: the CR of a CR LF pair is not part of the line
    // (all CRs at the end go, so that reading what we wrote is stable).
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxLineLength) {
      reportError("Line " + std::to_string(lineNumber) + " is longer than " +
                  std::to_string(kMaxLineLength) + " characters.");
      return false;
    }
    if (line.empty() || line.front() == ';') {
      pending.push_back(std::move(line));
      continue;
    }
    const KeyAndValue kv = splitLine(line);
    ParserNode node = readCfgValue(kv.value);
    if (node.kind == NODE_HEX && kv.value.size() > kMaxHexValueLength) {
      reportError("Line " + std::to_string(lineNumber) + ": the hexadecimal value of " + kv.key +
                  " is " + std::to_string(kv.value.size()) + " characters long, more than " +
                  std::to_string(kMaxHexValueLength) + ".");
      return false;
    }
    if (node.kind != NODE_NONE) {
      node.key = kv.key;
      node.comments = std::move(pending);
      nodes_.push_back(std::move(node));
    }
    pending.clear();
  }
  return true;
}

int GeneralParser::Write_CfgFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(writeMutex());
  if (lastReadFailed_) return -1;
  std::string content;
  for (const ParserNode& node : nodes_) {
    for (const std::string& comment : node.comments) {
      if (comment.size() > kMaxLineLength) return -1;
      content += comment;
      content += '\n';
    }
    // A key that begins with ";" stood indented in the file; it keeps a
    // space so that it is not read back as a comment.
    const std::string indent = !node.key.empty() && node.key.front() == ';' ? " " : "";
    const std::string line = indent + node.key + " = " + cfgValueText(node);
    if (line.size() > kMaxLineLength) return -1;  // the file could not be read back
    content += line;
    content += '\n';
  }
  return platform::replaceFileAtomically(path, content, nullptr) ? 0 : -1;
}

const ParserNode* GeneralParser::find(const std::string& key) const {
  if (key.empty()) return nullptr;
  for (const ParserNode& node : nodes_)
    if (node.key == key) return &node;
  return nullptr;
}

ParserNode* GeneralParser::find(const std::string& key) {
  return const_cast<ParserNode*>(static_cast<const GeneralParser*>(this)->find(key));
}

bool GeneralParser::Extract_KeyValue(const std::string& key, std::string& out) const {
  out.clear();
  const ParserNode* node = find(key);
  if (!node || node->kind != NODE_STRING) return false;
  out = node->text;
  return true;
}

bool GeneralParser::Extract_KeyValue(const std::string& key, std::vector<uint8_t>& out) const {
  out.clear();
  const ParserNode* node = find(key);
  if (!node || node->kind != NODE_BYTES) return false;
  out = node->bytes;
  return true;
}

bool GeneralParser::Extract_KeyValue(const std::string& key, int64_t& out) const {
  const ParserNode* node = find(key);
  if (!node) return false;
  out = node->number;
  return true;
}

bool GeneralParser::Set_ParserNode(const std::string& key, const std::string& value) {
  ParserNode* node = find(key);
  if (!node || node->kind != NODE_STRING) return false;
  if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return false;
  node->text = value;
  return true;
}

bool GeneralParser::Set_ParserNode(const std::string& key, int64_t value) {
  ParserNode* node = find(key);
  if (!node || (node->kind != NODE_HEX && node->kind != NODE_DEC && node->kind != NODE_BOOL))
    return false;
  node->number = value;
  return true;
}
