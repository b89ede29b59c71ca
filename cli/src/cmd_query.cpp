// `query [--json]`: the device query of one bridge (--device) or of every
// bridge the search finds, each on its own thread as the program runs it.
#include <QStandardItemModel>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>

#include "args.h"
#include "command.h"
#include "device_names.h"
#include "device_search.h"
#include "json_text.h"
#include "qtbridge/qquiry_device.h"

namespace cli {
namespace {

// Queries one named bridge, or every bridge the search finds, and prints the answers as text or as
// one JSON object per line. Each selected device gets its own qQuiry_device, all running at once,
// and their signals put the results into one map guarded by a mutex. Printing begins after every
// query has been waited for and follows the order of selection, not of completion.
struct Field {
  const char* name;
  std::string value;
};

// Both printers walk this table, so a name changed here changes the text label and the JSON key
// together, and the order here is the order of output.
std::vector<Field> fieldsOf(const FLASH_INF& info) {
  return {{"device_name", info.device_name},
          {"boot_mode", info.boot_mode},
          {"interface_name", info.interface_name},
          {"model_name", info.model_name},
          {"fw_version", info.fw_version},
          {"fw_build_date", info.fw_build_date},
          {"partition_style", info.partition_style.toStdString()},
          {"file_system", info.file_system.toStdString()},
          {"volume_label", info.volume_label.toStdString()},
          {"drive_letter", info.drive_letter},
          {"uuid", info.uuid},
          {"link_speed", info.link_speed},
          {"force_usb2", info.force_usb2}};
}

void printText(std::ostream& out, const Dlist::DEVICE_INF& dev, const std::string& path, FLASH_INF& info) {
  out << "device: " << path << "\n";
  out << "socket: " << socketColumn(dev) << "\n";
  out << "linux_names: " << linuxNamesColumn(dev) << "\n";
  for (const Field& field : fieldsOf(info)) out << field.name << ": " << field.value << "\n";
  // Changes info, hence the non-const reference, and must run before info.lines is read. The JSON
  // printer uses info.items directly and does without it.
  info.rebuild_lines();
  out << "configuration page:\n";
  for (const std::string& line : info.lines) out << "  " << line << "\n";
}

void printJson(std::ostream& out, const Dlist::DEVICE_INF& dev, const std::string& path, const FLASH_INF& info) {
  JsonObject object;
  object.add("device", path);
  object.add("socket", socketColumn(dev));
  object.add("linux_names", linuxNamesColumn(dev));
  for (const Field& field : fieldsOf(info)) object.add(field.name, field.value);
  // The page items go into an object of their own, so their keys cannot clash with the fixed
  // fields above.
  JsonObject items;
  for (const PGParam& item : info.items) items.add(item.key, item.text);
  object.add("items", items);
  out << object.text() << "\n";
}

int runQuery(CliContext& ctx) {
  ParsedArgs args;
  std::string error;
  if (!parseArgs(ctx.args(), {}, {"--json"}, &args, &error)) return ctx.usage(error);
  if (!args.positional.empty()) return ctx.usage("query takes no positional arguments");

  std::string wanted;
  // Without --device, wanted stays empty, which below means every bridge found.
  if (!ctx.options().device.empty() && !resolveDeviceName(ctx.options().device, &wanted, &error))
    return ctx.fail(error);
  Dlist::list found = searchBridges();
  // Holds pointers to elements of found, so found must keep its elements in place until the
  // printing is done.
  Dlist::DLIST_SEL selected;
  for (Dlist::DEVICE_INF& dev : found)
    if (wanted.empty() || samePath(dev.userDataString(Dlist::KEY_DEVICE_PATH), wanted)) selected.push_back(&dev);
  Dlist::DEVICE_INF named;
  if (!wanted.empty() && selected.empty()) {
    // Not listed (a chip the model table does not know, say): queried all the same.
    named.setUserData(Dlist::KEY_DEVICE_PATH, wanted);
    selected.push_back(&named);
  }
  // Reached only without --device, since a named device was added above even when the search
  // missed it.
  if (selected.empty()) return ctx.fail("no bridge found");

  // One query thread per device, all at once.
  std::mutex mutex;
  // Keyed by device pointer, which ties a result to its entry whatever order the queries finish
  // in.
  std::map<const Dlist::DEVICE_INF*, FLASH_INF> results;
  std::vector<std::unique_ptr<qQuiry_device>> queries;
  for (Dlist::DEVICE_INF* dev : selected) {
    auto query = std::make_unique<qQuiry_device>();
    query->device = dev;
    // The direct connection runs the lambda in the emitting thread. A queued one would need an
    // event loop in this thread, which is blocked in wait() instead, and the results would be
    // missing at print time. The lambda copies dev because the loop variable moves on.
    QObject::connect(query.get(), &qQuiry_device::Send_FlashInfo, query.get(),
                     [&mutex, &results, dev](QModelIndex, FLASH_INF info) {
                       // Several queries may insert at once, and an insert rearranges the map's
                       // tree.
                       std::lock_guard<std::mutex> lock(mutex);
                       results[dev] = info;
                     },
                     Qt::DirectConnection);
    // Started after the connect, so that even an early result finds its receiver.
    query->start();
    queries.push_back(std::move(query));
  }
  // The lambdas refer to mutex and results, so no query may still be running when these locals go
  // away. It also lets the loop below read the map without the lock.
  for (auto& query : queries) query->wait();

  for (Dlist::DEVICE_INF* dev : selected) {
    const std::string path = dev->userDataString(Dlist::KEY_DEVICE_PATH);
    // A device that sent no result gets a default FLASH_INF here and is still printed.
    FLASH_INF& info = results[dev];
    if (args.has("--json"))
      printJson(ctx.out(), *dev, path, info);
    else
      printText(ctx.out(), *dev, path, info);
  }
  return kExitOk;
}

// Registered with Host and not Device because --device is optional here; runQuery resolves it
// itself.
const CommandRegistrar kQuery{
    {"query", "[--json]",
     "Runs the device query on the bridge named by --device, or on every bridge the search "
     "finds (in parallel): the device path, its socket (label, else USB port path) and Linux names, "
     "then device name, boot mode, interface and model, firmware version and "
     "build date, partition style, file system, volume label, drive letter (the volume's "
     "mount point), uuid, link speed, force-USB2 flag, then every configuration page item "
     "(\"n/a\" where unknown). --json prints one object per device and line, with the items "
     "under \"items\". A device that cannot be opened gives only its volume facts.",
     CommandNeeds::Host, runQuery}};

}  // namespace
}  // namespace cli
