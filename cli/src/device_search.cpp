/*
 * Runs the bridge search on the calling thread and turns the found records into table text, with a
 * fixed fallback wherever a record lacks the data.
 */
#include "device_search.h"

#include "qtbridge/create_devlist.h"
#include "qtbridge/socket_names.h"

namespace cli {

Dlist::list searchBridges(bool treeMode, QStandardItemModel* model) {
  CREATE_DEVLIST search(treeMode);
  search.setModel(model);
  Dlist::list found;
  (void)search.EnumDevice(&found);
  // Works on the filled list, so it has to follow the enumeration.
  search.createItems(&found);
  return found;
}

std::string modelText(const Dlist::DEVICE_INF& dev) {
  ICSeries series;
  // A record with no stored series and one with model id 0 read the same.
  if (!dev.userData(Dlist::KEY_IC_SERIES, series) || series.model_id() == 0) return "unknown";
  return series.model_name() + " (" + series.interface_name() + ")";
}

namespace {

std::string orDash(const std::string& text) { return text.empty() ? "-" : text; }

}  // namespace

std::string socketColumn(const Dlist::DEVICE_INF& dev) { return orDash(Dlist::socketOf(dev)); }

std::string linuxNamesColumn(const Dlist::DEVICE_INF& dev) { return orDash(Dlist::linuxNamesOf(dev, false)); }

}  // namespace cli
