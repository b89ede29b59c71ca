/*
 * Reads a key/value configuration file into nodes, lets callers look up and change values, and
 * writes the file back with as little change as possible. The original text stays in `source_`,
 * and each node has an entry in `sources_` giving the position of its value and the value as read.
 * Writing copies the original text and replaces only values that differ from that record, so
 * comments, spacing and unrecognised lines survive. A write needs a successful read before it.
 */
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

constexpr char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

// Offsets within a line: the key is the text before the first "=" (leading
// "=" skipped), the value the text after it up to the first CR (leading CRs
// skipped); a line without "=" is all key. Both are trimmed of spaces.
struct LineParts {
  std::string key;
  size_t valueBegin = 0;
  size_t valueEnd = 0;
};

std::pair<size_t, size_t> trimmedSpan(const std::string& text, size_t begin, size_t end) {
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  return {begin, end};
}

// For `name = 0x10` the "=" is at 5, the key is "name" and the trimmed value spans offsets 7 to
// 11, the end being exclusive.
LineParts splitLine(const std::string& line) {
  LineParts parts;
  const size_t keyStart = line.find_first_not_of('=');
  if (keyStart == std::string::npos) return parts;
  size_t eq = line.find('=', keyStart);
  if (eq == std::string::npos) eq = line.size();
  const auto key = trimmedSpan(line, keyStart, eq);
  parts.key = line.substr(key.first, key.second - key.first);
  // The empty value made here matches no kind rule, so parseLines creates no node for such a line.
  if (eq == line.size()) {
    parts.valueBegin = parts.valueEnd = line.size();
    return parts;
  }
  size_t valueStart = line.find_first_not_of('\r', eq + 1);
  if (valueStart == std::string::npos) valueStart = line.size();
  size_t valueEnd = line.find('\r', valueStart);
  if (valueEnd == std::string::npos) valueEnd = line.size();
  const auto value = trimmedSpan(line, valueStart, valueEnd);
  parts.valueBegin = value.first;
  parts.valueEnd = value.second;
  return parts;
}

// Reads at most `limit` + 1 bytes, so that a device or an endless stream
// cannot make the read unbounded. Stream failures raise std::ios_base::failure.
std::string readAtMost(std::ifstream& in, size_t limit) {
  std::string content;
  char chunk[16 * 1024];
  while (content.size() <= limit && in) {
    // The one byte beyond the limit lets the caller tell a file that is too large from one that
    // fits exactly.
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
  sources_.clear();
  source_.clear();
  // Set before anything can fail, so every early return leaves Write_CfgFile refusing to write;
  // only a complete parse clears it.
  lastReadFailed_ = true;

  std::ifstream in(path, std::ios::in | std::ios::binary);
  if (!in.is_open()) {
    reportError("Open cfg file failed.");
    return false;
  }
  std::string content;
  try {
    // Only badbit may throw: the last, short read of a normal file sets eofbit and failbit, which
    // simply end the loop in readAtMost.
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
  source_ = std::move(content);
  if (!parseLines(source_)) return false;
  lastReadFailed_ = false;
  return true;
}

bool GeneralParser::parseLines(const std::string& content) {
  std::vector<std::string> pending;
  // An editor's byte-order mark is no part of the first key.
  size_t start = content.compare(0, 3, kUtf8ByteOrderMark) == 0 ? 3 : 0;
  int lineNumber = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    const size_t lineBegin = start;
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
      // Blank lines and ";" lines are collected here and become the comments of the next line that
      // yields a node.
      pending.push_back(std::move(line));
      continue;
    }
    const LineParts parts = splitLine(line);
    const std::string value = line.substr(parts.valueBegin, parts.valueEnd - parts.valueBegin);
    ParserNode node = readCfgValue(value);
    // The length is that of the whole value text, including anything that follows the hexadecimal
    // digits.
    if (node.kind == NODE_HEX && value.size() > kMaxHexValueLength) {
      reportError("Line " + std::to_string(lineNumber) + ": the hexadecimal value of " + parts.key +
                  " is " + std::to_string(value.size()) + " characters long, more than " +
                  std::to_string(kMaxHexValueLength) + ".");
      return false;
    }
    // A line whose value has no known kind gets no node and drops the comments collected before
    // it, yet its text remains in `source_` and is written back unchanged.
    if (node.kind != NODE_NONE) {
      node.key = parts.key;
      node.comments = std::move(pending);
      NodeSource where;
      where.line = lineNumber;
      where.lineBegin = lineBegin;
      where.lineEnd = end;
      where.valueBegin = lineBegin + parts.valueBegin;
      where.valueEnd = lineBegin + parts.valueEnd;
      where.asRead = node;
      // Both vectors must grow together, because composeFile and keySource use a node's index to
      // find its source entry.
      sources_.push_back(std::move(where));
      nodes_.push_back(std::move(node));
    }
    pending.clear();
  }
  return true;
}

bool GeneralParser::composeFile(std::string* content) const {
  content->clear();
  // `copied` marks how much of the source is already in the output. It only moves forward, as
  // nodes are in file order. With "a=1\nb=2\n" and b set to 7, the first six characters are
  // copied, then "7", and the tail resumes at offset 7.
  size_t copied = 0;
  for (size_t i = 0; i < nodes_.size(); ++i) {
    const NodeSource& where = sources_[i];
    if (sameCfgValue(nodes_[i], where.asRead)) continue;
    const std::string written = source_.substr(where.valueBegin, where.valueEnd - where.valueBegin);
    const std::string value = rewrittenCfgValue(written, nodes_[i]);
    // This line is assembled only to measure it, with trailing CRs removed as parseLines does
    // before its own length check.
    std::string line = source_.substr(where.lineBegin, where.valueBegin - where.lineBegin) + value +
                       source_.substr(where.valueEnd, where.lineEnd - where.valueEnd);
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxLineLength) return false;  // the file could not be read back
    content->append(source_, copied, where.valueBegin - copied);
    content->append(value);
    copied = where.valueEnd;
  }
  content->append(source_, copied, std::string::npos);
  return true;
}

int GeneralParser::Write_CfgFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(writeMutex());
  if (lastReadFailed_) return -1;
  std::string content;
  // Composing comes before the file is touched, so a line that grew too long leaves the file on
  // disk as it was.
  if (!composeFile(&content)) return -1;
  if (!platform::replaceFileAtomically(path, content, nullptr)) return -1;
  // The parser now stands for the file as written, as if read again, so
  // that a second write rewrites only what changed after this one.
  source_ = std::move(content);
  nodes_.clear();
  sources_.clear();
  // The result is still 0 if this parse fails, since the file has been written; the flag then
  // blocks further writes until a read succeeds.
  lastReadFailed_ = !parseLines(source_);
  return 0;
}

const ParserNode* GeneralParser::find(const std::string& key) const {
  // A line such as ` =5` produces a node with an empty key, which cannot be looked up but stays in
  // the file.
  if (key.empty()) return nullptr;
  // With duplicate keys the first one in the file wins, for reading and for setting.
  for (const ParserNode& node : nodes_)
    if (node.key == key) return &node;
  return nullptr;
}

// The pointer leads into `nodes_` and becomes invalid with the next read or successful write.
ParserNode* GeneralParser::find(const std::string& key) {
  return const_cast<ParserNode*>(static_cast<const GeneralParser*>(this)->find(key));
}

bool GeneralParser::keySource(const std::string& key, int* line, std::string* valueText) const {
  const ParserNode* node = find(key);
  if (!node) return false;
  const NodeSource& where = sources_[static_cast<size_t>(node - nodes_.data())];
  if (line) *line = where.line;
  // Taken from the source text, so a value set since the last read or write does not show here
  // yet.
  if (valueText) *valueText = source_.substr(where.valueBegin, where.valueEnd - where.valueBegin);
  return true;
}

bool GeneralParser::Extract_KeyValue(const std::string& key, std::string& out) const {
  // Cleared first, so a missing key or another kind leaves `out` empty rather than holding an old
  // value.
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

// Unlike the other overloads, this one leaves `out` untouched when the key is missing and does not
// test the kind; a boolean gives 1 or 0 as read.
bool GeneralParser::Extract_KeyValue(const std::string& key, int64_t& out) const {
  const ParserNode* node = find(key);
  if (!node) return false;
  out = node->number;
  return true;
}

bool GeneralParser::Set_ParserNode(const std::string& key, const std::string& value) {
  ParserNode* node = find(key);
  if (!node || node->kind != NODE_STRING) return false;
  // A line break would split the line in the file, and Read_CfgFile rejects NUL bytes. The
  // explicit length 3 keeps the NUL in the search set.
  if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return false;
  node->text = value;
  return true;
}

bool GeneralParser::Set_ParserNode(const std::string& key, int64_t value) {
  ParserNode* node = find(key);
  if (!node || (node->kind != NODE_HEX && node->kind != NODE_DEC && node->kind != NODE_BOOL))
    return false;
  // The node's kind stays, which decides how the number is written: 16 becomes 0x10 in a
  // hexadecimal node, and 0 turns "yes" into "no" in a boolean one.
  node->number = value;
  return true;
}
