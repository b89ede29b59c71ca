#include "json_duplicate_keys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <set>
#include <vector>

namespace platform {
namespace {

struct Container {
  bool object = false;
  std::string path;  // where the container sits, "" at the top
  std::set<std::string> keys;
  std::string key;   // objects: the key whose value comes next
  int index = 0;     // arrays: the element that comes next
  bool expectKey = true;
};

std::string join(const std::string& path, const std::string& key) {
  return path.empty() ? key : path + "." + key;
}

// The place of the value that starts now inside `parent`.
std::string childPath(const Container& parent) {
  return parent.object ? join(parent.path, parent.key)
                       : parent.path + "[" + std::to_string(parent.index) + "]";
}

// A string token as its text, escapes resolved the parser's way.
std::string decodeString(const QByteArray& token) {
  const QJsonDocument doc = QJsonDocument::fromJson("[" + token + "]");
  return doc.array().at(0).toString().toStdString();
}

}  // namespace

std::string firstDuplicateKey(const QByteArray& json) {
  std::vector<Container> open;
  for (int i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '{' || c == '[') {
      Container next;
      next.object = c == '{';
      next.path = open.empty() ? "" : childPath(open.back());
      open.push_back(next);
    } else if (c == '}' || c == ']') {
      if (!open.empty()) open.pop_back();
    } else if (c == ',' && !open.empty()) {
      open.back().expectKey = true;
      ++open.back().index;
    } else if (c == '"') {
      const int start = i;
      for (++i; i < json.size() && json[i] != '"'; ++i) {
        if (json[i] == '\\') ++i;
      }
      if (open.empty() || !open.back().object || !open.back().expectKey) continue;
      Container& object = open.back();
      object.key = decodeString(json.mid(start, i - start + 1));
      object.expectKey = false;
      if (!object.keys.insert(object.key).second) return join(object.path, object.key);
    }
  }
  return "";
}

}  // namespace platform
