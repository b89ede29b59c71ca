/*
 * Turns the discovery keys of a bench file into the layout and configuration structures. Each
 * object is read through a table of keys whose small readers check one value, store it, and return
 * false on failure, which ends the reading all the way up. Hubs, devices and controllers are built
 * in a local and appended once complete, so a half-read one never enters the layout. Ids are
 * stored as text; whether they refer to something that exists is not checked here.
 */
#include "bench_usb_file.h"

#include <QJsonObject>

#include "json_object.h"

namespace platform {
namespace {

constexpr uint32_t kMaxHubPorts = 255;  // what a hub descriptor can count
constexpr int kMaxText = 200;

bool readPartitionStyle(const JsonField& f, const QJsonValue& v, std::string* style) {
  const QString text = v.toString();
  // toString() gives an empty string for a value of another type, so the type is tested as well as
  // the text.
  if (!v.isString() || (text != "MBR" && text != "GPT" && text != "RAW"))
    return f.fail("expected \"MBR\", \"GPT\" or \"RAW\"");
  *style = text.toStdString();
  return true;
}

// Null means a medium without a volume, while an object, even an empty one, means there is one.
// With null the volume's other facts stay as they were, and only hasVolume tells that they do not
// apply.
bool readVolume(const JsonField& f, const QJsonValue& v, sim::MediumConfig* medium) {
  if (v.isNull()) {
    medium->hasVolume = false;
    return true;
  }
  sim::VolumeConfig& volume = medium->volume;
  medium->hasVolume = true;
  return readJsonObject(f, v, {
      {"label", [&](auto& k, auto& x) { return k.text(x, 32, &volume.label); }},
      {"file_system", [&](auto& k, auto& x) { return k.text(x, 16, &volume.fileSystem, true); }},
      {"read_only", [&](auto& k, auto& x) { return readJsonFlag(k, x, &volume.readOnly); }},
  });
}

bool readPortNumber(const JsonField& f, const QString& key, uint32_t* port) {
  bool ok = false;
  const uint32_t number = key.toUInt(&ok, 10);
  // The signs and leading zeros that toUInt would accept are refused, so "1" and "01" cannot both
  // name port 1. That also rules out "0". The upper bound is fixed and does not depend on the
  // hub's "ports" key, which may be read after this one.
  if (!ok || number < 1 || number > 0xFFFF || key.startsWith('+') || key.startsWith('0'))
    return f.fail("expected a port number from 1");
  *port = number;
  return true;
}

// Ports read before a bad entry stay in the hub, which does no harm as readHub then drops the
// whole hub.
bool readConnect(const JsonField& f, const QJsonValue& v, SimUsbHub* hub) {
  if (!v.isObject()) return f.fail("expected an object");
  const QJsonObject object = v.toObject();
  for (auto it = object.begin(); it != object.end(); ++it) {
    const JsonField field = f.child(it.key().toStdString());
    uint32_t port = 0;
    std::string id;
    if (!readPortNumber(field, it.key(), &port) || !field.text(it.value(), kMaxText, &id)) return false;
    hub->connect[port] = id;
  }
  return true;
}

bool readLink(const JsonField& f, const QJsonValue& v, std::string* link) {
  const std::string text = v.toString().toStdString();
  // The rate function returns 0 for an unknown speed and for empty text, so one test refuses both.
  // A link that is not shared is described by leaving the key out, not by "".
  if (!v.isString() || usbLinkBytesPerSecond(text) == 0)
    return f.fail("expected a USB speed: \"usb2\", \"usb3\", \"usb3.1\" or \"usb3.2\"");
  *link = text;
  return true;
}

bool readHub(const JsonField& f, const QJsonValue& v, SimUsbLayout* layout) {
  SimUsbHub hub;
  if (!readJsonObject(f, v, {
          {"id", [&](auto& k, auto& x) { return k.text(x, kMaxText, &hub.id); }},
          {"description", [&](auto& k, auto& x) { return k.text(x, kMaxText, &hub.description); }},
          {"ports", [&](auto& k, auto& x) { return k.number(x, 1, kMaxHubPorts, &hub.ports); }},
          {"connect", [&](auto& k, auto& x) { return readConnect(k, x, &hub); }},
          {"link", [&](auto& k, auto& x) { return readLink(k, x, &hub.link); }},
      }))
    return false;
  layout->hubs.push_back(hub);
  return true;
}

bool readPlainDisk(const JsonField& f, const QJsonValue& v, SimUsbDevice* device) {
  // Starts from a complete plain disk, so keys that are left out keep its values, and "medium"
  // changes only the parts it names.
  sim::BridgeConfig disk = plainUsbDisk("Generic", "Flash Disk");
  if (!readJsonObject(f, v, {
          {"vendor", [&](auto& k, auto& x) { return k.text(x, 8, &disk.vendor, true); }},
          {"product", [&](auto& k, auto& x) { return k.text(x, 16, &disk.product, true); }},
          {"product_revision", [&](auto& k, auto& x) { return k.text(x, 4, &disk.productRevision, true); }},
          {"usb_id", [&](auto& k, auto& x) { return k.usbId(x, &disk.usbId); }},
          {"medium", [&](auto& k, auto& x) { return readMedium(k, x, &disk.medium); }},
      }))
    return false;
  // Copies the id as it stands now, so the caller must have read the device's id first.
  disk.name = device->id;
  device->disk = disk;
  return true;
}

// Reads in two passes: the table stores the id and description but only sets the "disk" value
// aside, and the disk is built afterwards.
bool readDevice(const JsonField& f, const QJsonValue& v, SimUsbLayout* layout) {
  SimUsbDevice device;
  // Records that the key was present, not that it has text, so a description given as "" stays
  // empty instead of getting the default for disks.
  bool described = false;
  // Undefined stands for a missing key. A "disk" that is null is not undefined, so it still goes
  // to readPlainDisk.
  QJsonValue disk(QJsonValue::Undefined);
  if (!readJsonObject(f, v, {
          {"id", [&](auto& k, auto& x) { return k.text(x, kMaxText, &device.id); }},
          {"description",
           [&](auto& k, auto& x) { return (described = true, k.text(x, kMaxText, &device.description)); }},
          {"disk", [&](auto&, auto& x) { return (disk = x, true); }},
      }))
    return false;
  // The disk is read once the id is known, whatever the order of the keys.
  if (!disk.isUndefined() && !readPlainDisk(f.child("disk"), disk, &device)) return false;
  // Replaces the structure's default description, which suits a device without storage.
  if (device.disk && !described) device.description = "USB Mass Storage Device";
  layout->devices.push_back(device);
  return true;
}

bool readController(const JsonField& f, const QJsonValue& v, SimUsbLayout* layout) {
  SimUsbController controller;
  if (!readJsonObject(f, v, {
          {"description", [&](auto& k, auto& x) { return k.text(x, kMaxText, &controller.description); }},
          {"root_hub", [&](auto& k, auto& x) { return k.text(x, kMaxText, &controller.rootHub); }},
          {"link", [&](auto& k, auto& x) { return readLink(k, x, &controller.link); }},
      }))
    return false;
  // Controllers keep the order they have in the file.
  layout->controllers.push_back(controller);
  return true;
}

}  // namespace

bool readUsbSection(const JsonField& f, const QJsonValue& v, SimUsbLayout* layout) {
  *layout = {};
  // The layout was emptied above, so the arrays append to a fresh one. On failure it can hold the
  // entries read before the error, and the caller must not use it.
  return readJsonObject(f, v, {
      {"controllers", [&](auto& k, auto& x) {
         return readJsonArray(k, x, [&](auto& e, auto& y) { return readController(e, y, layout); });
       }},
      {"hubs", [&](auto& k, auto& x) {
         return readJsonArray(k, x, [&](auto& e, auto& y) { return readHub(e, y, layout); });
       }},
      {"devices", [&](auto& k, auto& x) {
         return readJsonArray(k, x, [&](auto& e, auto& y) { return readDevice(e, y, layout); });
       }},
  });
}

bool readPresents(const JsonField& f, const QJsonValue& v, sim::BridgeConfig* config) {
  const QString text = v.toString();
  if (!v.isString() || (text != "disk" && text != "cdrom" && text != "disk+cdrom"))
    return f.fail("expected \"disk\", \"cdrom\" or \"disk+cdrom\"");
  // Each flag is the absence of the opposite single choice: "disk+cdrom" differs from both and
  // sets both, while "cdrom" clears only the disk flag. The check above leaves no text that could
  // clear both.
  config->presentsDisk = text != "cdrom";
  config->presentsCdRom = text != "disk";
  return true;
}

// Does not reset the medium first: a key that is left out keeps what the caller put there. With
// only "volume" given, for instance, the partition style stays as it was.
bool readMedium(const JsonField& f, const QJsonValue& v, sim::MediumConfig* medium) {
  return readJsonObject(f, v, {
      {"partition_style", [&](auto& k, auto& x) { return readPartitionStyle(k, x, &medium->partitionStyle); }},
      {"volume", [&](auto& k, auto& x) { return readVolume(k, x, medium); }},
  });
}

}  // namespace platform
