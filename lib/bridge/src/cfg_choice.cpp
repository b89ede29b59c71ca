/*
 * Chooses which .cfg files suit a chip model and in what order. cfg_choice turns a model id into a
 * name pattern and a preferred file, and orderCfgFiles filters and sorts a list of names by that
 * choice. An id in no table row gets the general pattern, under which no file counts as another
 * model's.
 */
#include "bridge/cfg_choice.h"

#include <deque>
#include <regex>

namespace {

const char kGeneralPattern[] = ".*(KX|3390).*";

struct ChoiceRow {
  std::vector<uint16_t> models;
  const char* pattern;
  const char* preferred;
};

const std::vector<ChoiceRow>& choiceTable() {
  static const std::vector<ChoiceRow> table{
      {{2, 8, 16}, ".*5510[_\\.].*", "KX5510.cfg"},
      {{1, 3, 7, 15}, ".*5530[_\\.].*", "KX5530.cfg"},
      {{6, 12}, ".*3390.*", "KM3390.cfg"},
      {{4, 9}, ".*5530_PD.*", "KX5530_PD.cfg"},
      {{10}, ".*5530.*CG.*", "KX5530B_CG.cfg"},
      {{11}, ".*5530.*CG.*PD.*", "KX5530B_CG_PD.cfg"},
      {{13}, ".*5535DS.*", "KX5535DS_CG.cfg"},
      {{14}, ".*5510.*CG.*", "KX5510B_CG.cfg"},
      {{17, 18}, ".*5570.*", "KX5570.cfg"},
      {{19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30}, ".*5515.*", "KX5515.cfg"},
  };
  return table;
}

bool found(const std::string& name, const std::string& pattern) {
  std::regex re;
  // imbue discards the pattern a regex holds, so it must come before assign.
  re.imbue(std::locale::classic());
  re.assign(pattern, std::regex::ECMAScript);
  return std::regex_search(name, re);
}

}  // namespace

CfgChoice cfg_choice(uint16_t modelId) {
  for (const ChoiceRow& row : choiceTable())
    for (uint16_t id : row.models)
      if (id == modelId) return {row.pattern, row.preferred};
  return {kGeneralPattern, "KX5530.cfg"};
}

std::string cfg_general_pattern() { return kGeneralPattern; }

// push_front reverses the fitting names, while names without a model keep their order at the end.
// For model 2, KX5510_a.cfg, notes.cfg, KX5510.cfg, KX5510_b.cfg comes out as KX5510.cfg,
// KX5510_b.cfg, KX5510_a.cfg, notes.cfg.
std::vector<std::string> orderCfgFiles(const std::vector<std::string>& names, const CfgChoice& choice) {
  std::deque<std::string> fitting;
  std::vector<std::string> noModel;
  bool preferredListed = false;
  for (const std::string& name : names) {
    if (!found(name, kGeneralPattern))
      noModel.push_back(name);
    else if (!found(name, choice.modelPattern))
      continue;  // a file of another model
    else if (name == choice.preferredFile)
      preferredListed = true;
    else
      fitting.push_front(name);
  }
  std::vector<std::string> ordered;
  if (preferredListed) ordered.push_back(choice.preferredFile);
  ordered.insert(ordered.end(), fitting.begin(), fitting.end());
  ordered.insert(ordered.end(), noModel.begin(), noModel.end());
  return ordered;
}
