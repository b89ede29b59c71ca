#include "device_search.h"

#include "qtbridge/create_devlist.h"

namespace cli {

Dlist::list searchBridges(bool treeMode, QStandardItemModel* model) {
  CREATE_DEVLIST search(treeMode);
  search.setModel(model);
  Dlist::list found;
  (void)search.EnumDevice(&found);
  search.createItems(&found);
  return found;
}

std::string modelText(const Dlist::DEVICE_INF& dev) {
  ICSeries series;
  if (!dev.userData(Dlist::KEY_IC_SERIES, series) || series.model_id() == 0) return "unknown";
  return series.model_name() + " (" + series.interface_name() + ")";
}

}  // namespace cli
