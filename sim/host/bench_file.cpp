/*
 * Reads a JSON bench description and checks it before anything is handed to the caller. Tables map
 * each key to a small reader that checks one value and stores it in a record; objects inside
 * objects repeat this with their own table, and the first failure is reported through JsonField
 * and passed up as false. Once the whole document is read, readBenchFile applies the rules that
 * span several entries: total flash, image files and the USB layout. All of this fills a local
 * description, which is moved to the caller at the end.
 */
#include "bench_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "bench_timing_file.h"
#include "bench_usb_file.h"
#include "json_duplicate_keys.h"
#include "json_field.h"
#include "json_object.h"
#include "sim/firmware_boot.h"
#include "usb_topology.h"

namespace platform {
namespace {

constexpr uint32_t kMaxFlashSize = 256u << 20;  // keeps the flash window inside 32-bit space
constexpr uint32_t kMaxBufferLimit = 16u << 20;
constexpr uint32_t kMaxShadowSize = 1u << 30;  // the table lives in memory as far as it is written
constexpr int kMaxBenchFileBytes = 16 << 20;    // far above any bench
// Every bridge keeps its whole flash in memory: four of the largest parts.
constexpr uint64_t kMaxBenchFlash = uint64_t(kMaxFlashSize) * 4;

// One table entry: checks a value and stores it in the record, or returns false after reporting
// through the field.
template <typename Record>
using FieldReader = std::function<bool(const JsonField&, const QJsonValue&, Record&)>;

// Reads every key of `object` through its entry in `fields` (json_object.h).
template <typename Record>
bool readObject(const JsonField& where, const QJsonValue& value,
                const std::map<QString, FieldReader<Record>>& fields, Record* record) {
  std::map<QString, JsonReader> bound;
  // The tables know nothing of a particular record, so each entry is bound here to the one being
  // filled. The readers are captured by reference, which holds because `fields` outlives `bound`.
  for (const auto& [key, reader] : fields)
    bound[key] = [&reader = reader, record](const JsonField& f, const QJsonValue& v) { return reader(f, v, *record); };
  return readJsonObject(where, value, bound);
}

bool readKind(const JsonField& f, const QJsonValue& v, sim::FaultSpec& fault) {
  static const std::map<QString, sim::FaultSpec::Kind> kinds = {
      {"driver_error", sim::FaultSpec::Kind::DriverError},
      {"status", sim::FaultSpec::Kind::Status},
      {"corrupt_read", sim::FaultSpec::Kind::CorruptRead},
      {"restart", sim::FaultSpec::Kind::Restart},
      {"lost_completion", sim::FaultSpec::Kind::LostCompletion},
      {"short_read", sim::FaultSpec::Kind::ShortRead},
  };
  // A value that is not a string and an unknown word end in the same message, which lists the
  // accepted words; a new kind has to be added to both the map and that text.
  const auto it = kinds.find(v.toString());
  if (!v.isString() || it == kinds.end())
    return f.fail(
        "expected \"driver_error\", \"status\", \"corrupt_read\", \"short_read\", \"restart\" or "
        "\"lost_completion\"");
  fault.kind = it->second;
  return true;
}

const std::map<QString, FieldReader<sim::FaultSpec>>& faultFields() {
  using F = sim::FaultSpec;
  // Built on the first call and shared afterwards, as are the other static tables here. The lower
  // bounds matter: `code` and `status` refuse 0, while `command`, `opcode` and `count` accept -1
  // besides their ordinary values.
  static const std::map<QString, FieldReader<F>> fields = {
      {"kind", readKind},
      {"code", [](auto& f, auto& v, F& r) { return f.number(v, 1, INT32_MAX, &r.code); }},
      {"status", [](auto& f, auto& v, F& r) { return f.number(v, 1, 0xFF, &r.status); }},
      {"command", [](auto& f, auto& v, F& r) { return f.number(v, -1, 0xFF, &r.command); }},
      {"opcode", [](auto& f, auto& v, F& r) { return f.number(v, -1, 0xFF, &r.opcode); }},
      {"skip", [](auto& f, auto& v, F& r) { return f.number(v, 0, INT32_MAX, &r.skip); }},
      {"count", [](auto& f, auto& v, F& r) { return f.number(v, -1, INT32_MAX, &r.count); }},
  };
  return fields;
}

// Reads each element of a JSON array with `readElement`.
bool readArray(const JsonField& f, const QJsonValue& v,
               const std::function<bool(const JsonField&, const QJsonValue&)>& readElement) {
  return readJsonArray(f, v, readElement);
}

bool readFaults(const JsonField& f, const QJsonValue& v, sim::BridgeConfig& config) {
  // The list in the file replaces whatever the config held before; it does not add to it.
  config.faults.clear();
  return readArray(f, v, [&](const JsonField& element, const QJsonValue& value) {
    // A table says how to read a key, not that it must be present, so the one required key is
    // checked by hand. An element that is no object is left for readObject to refuse.
    if (value.isObject() && !value.toObject().contains("kind"))
      return element.child("kind").fail("missing");
    sim::FaultSpec fault;
    if (!readObject(element, value, faultFields(), &fault)) return false;
    config.faults.push_back(fault);
    return true;
  });
}

bool readRejected(const JsonField& f, const QJsonValue& v, sim::BridgeConfig& config) {
  config.rejectedCommands.clear();
  return readArray(f, v, [&](const JsonField& element, const QJsonValue& value) {
    uint8_t code = 0;
    // Each code has to fit one byte, so 256 is refused here rather than cut down to 0.
    if (!element.number(value, 0, 0xFF, &code)) return false;
    config.rejectedCommands.insert(code);
    return true;
  });
}

bool readFlag(const JsonField& f, const QJsonValue& v, bool* out) { return readJsonFlag(f, v, out); }

const std::map<QString, FieldReader<sim::OpalDriveConfig>>& opalFields() {
  using O = sim::OpalDriveConfig;
  static const std::map<QString, FieldReader<O>> fields = {
      {"msid", [](auto& f, auto& v, O& o) { return f.bytes(v, 32, &o.msid); }},
      {"model", [](auto& f, auto& v, O& o) { return f.text(v, 40, &o.model, true); }},
      {"serial", [](auto& f, auto& v, O& o) { return f.text(v, 20, &o.serial, true); }},
      {"firmware", [](auto& f, auto& v, O& o) { return f.text(v, 8, &o.firmware, true); }},
      {"properties", [](auto& f, auto& v, O& o) { return f.number(v, 0, UINT32_MAX, &o.properties); }},
      {"shadow_size",
       [](auto& f, auto& v, O& o) { return f.number(v, 1, kMaxShadowSize, &o.shadowSize); }},
      {"shadow_supported", [](auto& f, auto& v, O& o) { return readFlag(f, v, &o.shadowSupported); }},
      {"try_limit", [](auto& f, auto& v, O& o) { return f.number(v, 0, 1000, &o.tryLimit); }},
      {"owner_password", [](auto& f, auto& v, O& o) { return f.bytes(v, 32, &o.ownerPassword); }},
      {"locking_active", [](auto& f, auto& v, O& o) { return readFlag(f, v, &o.lockingActive); }},
      {"mbr_enabled", [](auto& f, auto& v, O& o) { return readFlag(f, v, &o.mbrEnabled); }},
      {"mbr_done", [](auto& f, auto& v, O& o) { return readFlag(f, v, &o.mbrDone); }},
      {"locked", [](auto& f, auto& v, O& o) { return readFlag(f, v, &o.locked); }},
      {"msid_length_answer",
       [](auto& f, auto& v, O& o) { return f.number(v, -1, 0xFF, &o.msidLengthAnswer); }},
      {"garbage_discovery", [](auto& f, auto& v, O& o) { return readFlag(f, v, &o.garbageDiscovery); }},
  };
  return fields;
}

// A starting state no drive can be in, or "" when it is consistent: the
// locking features need an active Locking SP, MBRDone an enabled shadow.
std::string opalStateConflict(const sim::OpalDriveConfig& d) {
  // Only the first conflict is named: with both mbr_enabled and locked set but locking_active off,
  // the message speaks of mbr_enabled. The last rule builds on the earlier ones, so mbr_done also
  // depends on locking_active and shadow_supported.
  if (d.mbrEnabled && !d.lockingActive) return "mbr_enabled needs locking_active";
  if (d.locked && !d.lockingActive) return "locked needs locking_active";
  if (d.mbrEnabled && !d.shadowSupported) return "mbr_enabled needs shadow_supported";
  if (d.mbrDone && !d.mbrEnabled) return "mbr_done needs mbr_enabled";
  return "";
}

// An "opal" object gives the bridge an Opal drive; its keys override the
// delivered state.
bool readOpal(const JsonField& f, const QJsonValue& v, sim::BridgeConfig& config) {
  // No key sets `present`; the object's being there does. The drive is assembled in a local and
  // reaches the config only when its state is consistent.
  sim::OpalDriveConfig drive;
  drive.present = true;
  if (!readObject(f, v, opalFields(), &drive)) return false;
  // Checked after all keys are read, so their order in the file does not matter and defaults left
  // untouched count as well.
  const std::string conflict = opalStateConflict(drive);
  if (!conflict.empty()) return f.fail(conflict);
  config.opal = drive;
  return true;
}

bool readFlashSize(const JsonField& f, const QJsonValue& v, sim::BridgeConfig& config) {
  // The number is stored before the multiple is tested: 4097 is in range, lands in the config and
  // is then refused. That does no harm because a config whose reader failed is dropped by
  // readBridges.
  if (!f.number(v, 4096, kMaxFlashSize, &config.flashSize)) return false;
  return config.flashSize % 4096 == 0 || f.fail("expected a multiple of 4096");
}

bool readAlignmentMask(const JsonField& f, const QJsonValue& v, sim::BridgeConfig& config) {
  if (!f.number(v, 0, 0xFFF, &config.alignmentMask)) return false;
  // A mask of low one-bits shares no bit with its successor: 7 & 8 is 0 and passes, 5 & 6 is 4 and
  // fails. Zero passes too.
  return (config.alignmentMask & (config.alignmentMask + 1)) == 0 ||
         f.fail("expected 0, 1, 3, 7 or another power of two less one");
}

bool readBootMode(const JsonField& f, const QJsonValue& v, std::string* mode) {
  // Only receives the lookup's result; the name itself is what the config keeps.
  sim::Firmware firmware;
  if (!v.isString() || !sim::firmwareFromName(v.toString().toStdString(), &firmware))
    return f.fail("expected \"rom\", \"flash\" or \"golden\"");
  *mode = v.toString().toStdString();
  return true;
}

bool readVersion(const JsonField& f, const QJsonValue& v, std::string* version) {
  unsigned major = 0, minor = 0, patch = 0;
  char rest = 0;
  const std::string text = v.toString().toStdString();
  // The trailing %c catches leftovers: "1.2.3" converts 3 items, "1.2.3a" converts 4 and "1.2"
  // only 2, so just the first is accepted. The text is stored as written and the parsed numbers
  // are dropped.
  if (!v.isString() || std::sscanf(text.c_str(), "%u.%u.%u%c", &major, &minor, &patch, &rest) != 3)
    return f.fail("expected \"M.m.p\"");
  *version = text;
  return true;
}

bool readImages(const JsonField& f, const QJsonValue& v, sim::BridgeConfig& config) {
  // Paths are kept here as the file spells them; readBenchFile resolves and checks them later,
  // once it has the bench file's folder.
  config.imageFiles.clear();
  return readArray(f, v, [&](const JsonField& element, const QJsonValue& value) {
    std::string path;
    if (!element.text(value, 4096, &path)) return false;
    config.imageFiles.push_back(path);
    return true;
  });
}

const std::map<QString, FieldReader<sim::RestartBehaviour>>& restartFields() {
  using R = sim::RestartBehaviour;
  // The two flags use a comma expression that stores the value and then yields true, so both
  // branches give the reader's result. `comes_back_as` takes the same names as the bridge's
  // `boot_mode`.
  static const std::map<QString, FieldReader<R>> fields = {
      {"delay_ms", [](auto& f, auto& v, R& r) { return f.number(v, 0, 600000, &r.delayMs); }},
      {"new_device_number",
       [](auto& f, auto& v, R& r) { return v.isBool() ? (r.newDeviceNumber = v.toBool(), true) : f.fail("expected true or false"); }},
      {"never_returns",
       [](auto& f, auto& v, R& r) { return v.isBool() ? (r.neverReturns = v.toBool(), true) : f.fail("expected true or false"); }},
      {"comes_back_as", [](auto& f, auto& v, R& r) { return readBootMode(f, v, &r.comesBackAs); }},
      {"cdrom_late_ms", [](auto& f, auto& v, R& r) { return f.number(v, 0, 600000, &r.cdromLateMs); }},
  };
  return fields;
}

const std::map<QString, FieldReader<sim::BridgeConfig>>& bridgeFields() {
  using C = sim::BridgeConfig;
  // The limits here concern one bridge by itself. Sums over several bridges, the image files and
  // the USB layout need the whole description and are checked in readBenchFile.
  static const std::map<QString, FieldReader<C>> fields = {
      {"name", [](auto& f, auto& v, C& c) { return f.text(v, 200, &c.name); }},
      {"model_id", [](auto& f, auto& v, C& c) { return f.number(v, 0, 0xFFFF, &c.modelId); }},
      {"product_revision",
       [](auto& f, auto& v, C& c) { return f.text(v, 4, &c.productRevision, true); }},
      {"vendor", [](auto& f, auto& v, C& c) { return f.text(v, 8, &c.vendor, true); }},
      {"product", [](auto& f, auto& v, C& c) { return f.text(v, 16, &c.product, true); }},
      {"usb_id", [](auto& f, auto& v, C& c) { return f.usbId(v, &c.usbId); }},
      {"peripheral_type",
       [](auto& f, auto& v, C& c) { return f.number(v, 0, 0x1F, &c.peripheralType); }},
      {"flash_jedec_id",
       [](auto& f, auto& v, C& c) { return f.number(v, 0, UINT32_MAX, &c.jedecId); }},
      {"flash_size", readFlashSize},
      {"max_buffer_size",
       [](auto& f, auto& v, C& c) { return f.number(v, 0, kMaxBufferLimit, &c.maxBufSize); }},
      {"alignment_mask", readAlignmentMask},
      {"srb_type", [](auto& f, auto& v, C& c) { return f.number(v, 0, 0xFF, &c.srbType); }},
      {"max_transfer_length",
       [](auto& f, auto& v, C& c) { return f.number(v, 0, UINT32_MAX, &c.maxTransferLength); }},
      {"rejected_commands", readRejected},
      {"faults", readFaults},
      {"seed", [](auto& f, auto& v, C& c) { return f.number(v, 0, UINT64_MAX, &c.seed); }},
      {"ic_id", [](auto& f, auto& v, C& c) { return f.number(v, 0, UINT32_MAX, &c.icId); }},
      {"track_id", [](auto& f, auto& v, C& c) { return f.number(v, 0, UINT32_MAX, &c.trackId); }},
      {"boot_mode", [](auto& f, auto& v, C& c) { return readBootMode(f, v, &c.bootMode); }},
      {"images", readImages},
      {"fw_version", [](auto& f, auto& v, C& c) { return readVersion(f, v, &c.fwVersion); }},
      {"fw_date", [](auto& f, auto& v, C& c) { return f.number(v, 0, 99999999, &c.fwDate); }},
      {"restart",
       [](auto& f, auto& v, C& c) { return readObject(f, v, restartFields(), &c.restart); }},
      {"plug_in_ms",
       [](auto& f, auto& v, C& c) {
         // Read into a local first, so a refused number leaves plugInMs unchanged.
         uint32_t ms = 0;
         if (!f.number(v, 0, 600000, &ms)) return false;
         c.plugInMs = ms;
         return true;
       }},
      {"opal", readOpal},
      {"presents", [](auto& f, auto& v, C& c) { return readPresents(f, v, &c); }},
      {"medium", [](auto& f, auto& v, C& c) { return readMedium(f, v, &c.medium); }},
  };
  return fields;
}

bool readBridges(const JsonField& f, const QJsonValue& v, std::vector<sim::BridgeConfig>& out) {
  return readArray(f, v, [&](const JsonField& element, const QJsonValue& value) {
    // A fresh config for each element keeps one bridge's settings from leaking into the next, and
    // a key left out keeps its default.
    sim::BridgeConfig config;
    if (!readObject(element, value, bridgeFields(), &config)) return false;
    out.push_back(config);
    return true;
  });
}

}  // namespace

// On failure `*bench` is left as it was, since it is assigned only after the last check.
bool readBenchFile(const std::string& path, BenchDescription* bench, std::string* error) {
  // Opening a pipe waits for a writer that may never come.
  std::error_code ec;
  // The error_code form does not throw. For a path that does not exist the type is neither pipe
  // nor socket, so the open below gets to report the problem.
  const std::filesystem::file_status type = std::filesystem::status(path, ec);
  if (std::filesystem::is_fifo(type) || std::filesystem::is_socket(type)) {
    *error = path + ": a pipe or socket, not a bench file";
    return false;
  }
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    *error = path + ": cannot open: " + file.errorString().toStdString();
    return false;
  }
  // Read in pieces up to a limit: a device file such as /dev/zero never ends.
  QByteArray content;
  // Asks for up to one byte more than the limit, which is how an oversized file shows itself:
  // exactly 16 MiB ends the loop with an empty read and passes, one byte more ends it by size and
  // is refused below.
  while (content.size() <= kMaxBenchFileBytes) {
    const QByteArray piece = file.read(kMaxBenchFileBytes + 1 - content.size());
    if (piece.isEmpty()) break;
    content += piece;
  }
  // An empty piece means either the end or a failed read; only the file's error state tells them
  // apart, so this comes before the content is used.
  if (file.error() != QFileDevice::NoError) {
    *error = path + ": cannot read: " + file.errorString().toStdString();
    return false;
  }
  if (content.size() > kMaxBenchFileBytes) {
    *error = path + ": larger than " + std::to_string(kMaxBenchFileBytes) + " bytes";
    return false;
  }
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(content, &parseError);
  if (parseError.error != QJsonParseError::NoError) {
    *error = path + ": position " + std::to_string(parseError.offset) + ": " +
             parseError.errorString().toStdString();
    return false;
  }
  const JsonField top(path, "", error);
  // Valid JSON may also be an array at the top, which has no keys to look up.
  if (!document.isObject()) return top.fail("expected an object");
  // The parser keeps the last of two equal keys without a word.
  const std::string duplicate = firstDuplicateKey(content);
  // The raw bytes are searched because the parsed document no longer shows the repetition.
  if (!duplicate.empty()) return top.child(duplicate).fail("given twice");
  // Only this section is required; `usb` and `timing` may be left out and then keep their
  // defaults.
  if (!document.object().contains("bridges")) return top.child("bridges").fail("missing");

  using Top = BenchDescription;
  const std::map<QString, FieldReader<Top>> fields = {
      {"bridges", [](auto& f, auto& v, Top& t) { return readBridges(f, v, t.bridges); }},
      {"usb", [](auto& f, auto& v, Top& t) { return readUsbSection(f, v, &t.usb); }},
      {"timing", [](auto& f, auto& v, Top& t) { return readTimingSection(f, v, &t.timing); }},
  };
  Top description;
  if (!readObject(top, document.object(), fields, &description)) return false;
  std::vector<sim::BridgeConfig>& result = description.bridges;
  // Summed in 64 bits: sixteen bridges of 256 MiB make 4 GiB, which would wrap to 0 in 32 bits and
  // slip under the limit.
  uint64_t bridgeFlash = 0;
  for (const sim::BridgeConfig& bridge : result) bridgeFlash += bridge.flashSize;
  // Starts from the bridges' sum, so the second limit covers both kinds together. Four bridges of
  // 256 MiB just fill the 1024 MiB; any disk flash on top then fails under "usb", whereas a fifth
  // such bridge already fails under "bridges".
  uint64_t totalFlash = bridgeFlash;
  for (const SimUsbDevice& device : description.usb.devices)
    if (device.disk) totalFlash += device.disk->flashSize;
  // The shift by 20 turns bytes into MiB, so the limit prints as 1024.
  const auto tooMuch = [](const char* what, uint64_t total) {
    return std::string("the flash of all ") + what + " adds up to " + std::to_string(total >> 20) +
           " MiB, more than the " + std::to_string(kMaxBenchFlash >> 20) + " MiB a bench may hold";
  };
  if (bridgeFlash > kMaxBenchFlash) return top.child("bridges").fail(tooMuch("bridges", bridgeFlash));
  // Plain USB disks hold theirs in memory too.
  if (totalFlash > kMaxBenchFlash) return top.child("usb").fail(tooMuch("bridges and USB disks", totalFlash));
  // Image files are named relative to the bench file and must be readable
  // files (not folders or device files).
  const QDir benchDir = QFileInfo(QString::fromStdString(path)).absoluteDir();
  for (size_t i = 0; i < result.size(); ++i) {
    for (std::string& image : result[i].imageFiles) {
      // An absolute path comes through unchanged; a relative one is joined to the bench file's
      // folder, not to the working directory.
      const QString resolved = benchDir.absoluteFilePath(QString::fromStdString(image));
      const QFileInfo info(resolved);
      if (!info.isFile() || !info.isReadable())
        return top.child("bridges").element(int(i)).child("images").fail("cannot read " + image);
      // Overwrites the entry in the description itself, so later users can open it from whatever
      // working directory they run in. The failure message above still shows the spelling from the
      // file.
      image = resolved.toStdString();
    }
  }
  // The USB layout is resolved here as the host will: a bench this reader
  // accepts is one a host can be built from.
  Topology topology;
  // The resolved topology is thrown away; what counts is whether resolving succeeds, and if not,
  // the key and text of the problem. It runs after the limits above, on bridges whose images are
  // already resolved.
  LayoutProblem problem;
  if (!resolveUsbLayout(description.usb, result, &topology, &problem)) {
    *error = path + ": " + problem.key + ": " + problem.problem;
    return false;
  }
  // Timing belongs to the whole bench, and the bridge table has no key for it, so it is copied
  // into each bridge and each disk. This has to happen before the move below, because `result`
  // refers into `description`.
  for (sim::BridgeConfig& bridge : result) bridge.timing = description.timing;
  for (SimUsbDevice& device : description.usb.devices)
    if (device.disk) device.disk->timing = description.timing;
  *bench = std::move(description);
  return true;
}

}  // namespace platform
