// `list [--tree]`: the full device search, as the operator's device list
// shows it, or the whole USB tree with the bridges in it.
#include <QStandardItemModel>
#include <ostream>

#include "args.h"
#include "command.h"
#include "device_search.h"
#include "hex_dump.h"

namespace cli {
namespace {

// Searches for bridges and prints them, either as one tab-separated line each or as an indented
// walk of the item model that the search filled. Both outputs take the columns after the name from
// the same helper, so a change to a column reaches both. In tree mode the model index kept in a
// bridge's user data is the only link from an item back to its facts.
std::string facts(const Dlist::DEVICE_INF& dev) {
  return dev.userDataString(Dlist::KEY_DEVICE_PATH) + "\t" + modelText(dev) + "\t" +
         hex32(dev.userDataNumber(Dlist::KEY_TRACK_ID)) + "\t" +
         hex32(dev.userDataNumber(Dlist::KEY_IC_UUID, Dlist::kNoIcUuid)) + "\t" + socketColumn(dev) + "\t" +
         linuxNamesColumn(dev);
}

// The bridge of an item, found through its KEY_TREE_INDEX.
const Dlist::DEVICE_INF* bridgeOf(const Dlist::list& found, const QStandardItem* item) {
  for (const Dlist::DEVICE_INF& dev : found) {
    QModelIndex index;
    // QModelIndex equality also covers the parent and the model, so equal row numbers under
    // different hubs do not match.
    if (dev.userData(Dlist::KEY_TREE_INDEX, index) && index == item->index()) return &dev;
  }
  return nullptr;
}

void printTree(std::ostream& out, const Dlist::list& found, const QStandardItem* parent, int depth) {
  // Depth first, each item before its children; an item without rows ends the recursion.
  for (int row = 0; row < parent->rowCount(); ++row) {
    const QStandardItem* item = parent->child(row);
    // Two spaces per level: depth 2 is indented by four.
    out << std::string(size_t(depth) * 2, ' ') << item->text().toStdString();
    if (const Dlist::DEVICE_INF* dev = bridgeOf(found, item)) out << "\t" << facts(*dev);
    out << "\n";
    printTree(out, found, item, depth + 1);
  }
}

int runList(CliContext& ctx) {
  ParsedArgs args;
  std::string error;
  if (!parseArgs(ctx.args(), {}, {"--tree"}, &args, &error)) return ctx.usage(error);
  if (!args.positional.empty()) return ctx.usage("list takes no positional arguments");
  // Has to live until printTree returns, because the indexes stored in the bridges refer to it.
  QStandardItemModel model;
  const bool tree = args.has("--tree");
  const Dlist::list found = searchBridges(tree, tree ? &model : nullptr);
  if (tree) {
    printTree(ctx.out(), found, model.invisibleRootItem(), 0);
    return kExitOk;
  }
  // The display name stands where the tree prints the item's text.
  for (const Dlist::DEVICE_INF& dev : found)
    ctx.out() << dev.userDataString(Dlist::KEY_DEVICE_NAME) << "\t" << facts(dev) << "\n";
  return kExitOk;
}

const CommandRegistrar kList{
    {"list", "[--tree]",
     "Searches the USB topology for bridges of the family: one line per bridge, in "
     "topology order, with tab-separated display name (\"<product> #<n>\"), device path, "
     "model (interface), track id, IC id (0xFFFFFFFF: none), socket (the station's socket label "
     "of the bridge's USB port, else the port path such as 1-3.2) and Linux names (\"/dev/sg2 "
     "/dev/sdc\"; \"-\" where unknown). --tree prints the "
     "controllers, hubs (\"[PortN] : ...\") and bridges indented by depth, each bridge with "
     "the same facts. Other USB devices and disks are never listed.",
     CommandNeeds::Host, runList}};

}  // namespace
}  // namespace cli
