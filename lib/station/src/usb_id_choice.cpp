/*
 * Turns the given words into USB ids that a permission rule may name. Each word passes a chain of
 * checks, and the first one that fails records a problem and drops the word, so a single call
 * reports on all the words.
 */
#include "station/usb_id_choice.h"

#include <algorithm>

#include "platform/bridge_usb_ids.h"
#include "platform/station_devices.h"

namespace station {

bool chooseUsbIds(const std::vector<std::string>& words, const platform::LinuxPaths& machine,
                  std::vector<std::string>* ids, std::vector<std::string>* problems) {
  const std::vector<platform::UsbDeviceFacts> usb = platform::usbDevices(machine);
  const std::vector<platform::StorageNode> nodes = platform::storageNodes(machine);
  if (words.empty()) problems->push_back("no USB id given");
  for (const std::string& word : words) {
    std::string id;
    if (!platform::parseUsbId(word, &id)) {
      problems->push_back("USB id " + word + ": expected four and four hexadecimal digits, such as 1a2b:5530");
      continue;
    }
    // Compares the parsed id, not the word as typed. Ids already in the list on entry count as
    // well, while an id refused further down is not in it and gets its own message again when
    // repeated.
    if (std::find(ids->begin(), ids->end(), id) != ids->end()) {
      problems->push_back("USB id " + id + ": given twice");
      continue;
    }
    const auto hub = std::find_if(usb.begin(), usb.end(), [&](const auto& d) { return d.hub && d.id == id; });
    if (hub != usb.end()) {
      problems->push_back("USB id " + id + ": the USB hub at " + hub->port + " has it, not a bridge");
      continue;
    }
    const auto system = std::find_if(nodes.begin(), nodes.end(),
                                     [&](const auto& n) { return n.systemDisk && n.usb && n.usbId == id; });
    if (system != nodes.end()) {
      problems->push_back("USB id " + id + ": the bridge of this machine's system disk (" + system->node +
                          ") has it; the rule would hand that disk to the operators");
      continue;
    }
    ids->push_back(id);
  }
  // Needs an empty problem list on entry to succeed. On false, ids still holds the words that
  // passed.
  return problems->empty();
}

}  // namespace station
