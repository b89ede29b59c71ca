/*
 * Builds the list of known chip models once from protocol::kChipModels and finds the entry that
 * fits the ids read from a device. A model's node map holds only the ids its row defines, so the
 * size of the map tells match_ic_model how many ids must agree.
 */
#include "bridge/ic_model.h"

#include "protocol/chip_models.h"

const std::vector<IcModel>& ic_model_table() {
  static const std::vector<IcModel> table = [] {
    std::vector<IcModel> rows;
    for (const protocol::ChipModelRow& row : protocol::kChipModels) {
      IcModel m;
      m.series = row.series;
      m.model_id = row.modelId;
      m.model_name = row.modelName;
      m.interface_name = row.interfaceName;
      m.node[NODE_CHIP_ID] = row.chipId;
      m.node[NODE_CHIP_REV] = row.chipRev;
      // An id equal to kNoKey is left out of the map, not stored, because match_ic_model counts
      // the entries.
      if (row.bondId != protocol::kNoKey) m.node[NODE_BOND_ID] = row.bondId;
      if (row.package != protocol::kNoKey) m.node[NODE_PACKAGE] = row.package;
      rows.push_back(std::move(m));
    }
    return rows;
  }();
  return table;
}

static bool keyEqual(const IcNode& a, const IcNode& b, int key) {
  const auto ia = a.find(key);
  const auto ib = b.find(key);
  return ia != a.end() && ib != b.end() && ia->second == ib->second;
}

const IcModel* match_ic_model(const IcNode& device) {
  // The first fitting row wins, so row order matters. The returned pointer stays valid because the
  // table is static.
  for (const IcModel& model : ic_model_table()) {
    if (!keyEqual(device, model.node, NODE_CHIP_ID) || !keyEqual(device, model.node, NODE_CHIP_REV))
      continue;
    const size_t r = model.node.size();
    if (device.size() < r) continue;
    // A model with three ids also needs an equal bond id, and one with four needs the package too.
    if (r >= 3 && !keyEqual(device, model.node, NODE_BOND_ID)) continue;
    if (r == 4 && !keyEqual(device, model.node, NODE_PACKAGE)) continue;
    return &model;
  }
  return nullptr;
}

uint8_t series_chip_code(uint8_t series) {
  return series <= protocol::kSeriesCount ? protocol::kSeriesChipCode[series] : 0;
}
