/*
 * Collects a USB bridge's firmware, model, link and configuration data into a FLASH_INF on a
 * thread of its own. run calls query_device, which looks up the volume, opens the device, lets
 * Quiry_Flash_Info send the commands one after another, closes the device and adds the volume's
 * facts. run then emits Send_FlashInfo with whatever was gathered, so a listener hears of a failed
 * query too. The device is not owned here and must outlive the run.
 */
#include "qtbridge/qquiry_device.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "bridge/log.h"
#include "bridge/spti_usb.h"
#include "bridge/sptiupdate_p.h"
#include "qtbridge/enum_usb_common.h"

namespace {

// The buffer, the read and the decoding share this length, so none can run past another.
constexpr uint32_t kConfPageSize = 2048;
const char kNotAvailable[] = "n/a";

// A failed step: its message with the status filled in.
struct StepFailure : std::runtime_error {
  // snprintf cuts the message at 127 characters, and the status goes unused when the format has no
  // %d.
  StepFailure(const char* format, int32_t status)
      : std::runtime_error(fill(format, status)), status(status) {}
  static std::string fill(const char* format, int32_t status) {
    char text[128];
    std::snprintf(text, sizeof text, format, status);
    return text;
  }
  int32_t status;
};

void check(int32_t status, const char* format) {
  if (status != 0) throw StepFailure(format, status);
}

}  // namespace

qQuiry_device::qQuiry_device(QObject* parent) : QThread(parent) {
  qRegisterMetaType<FLASH_INF>("FLASH_INF");
  Dlist::registerMetaTypes();
  BL_LOG(LOG_TRACE, "%s", "");
}

qQuiry_device::~qQuiry_device() {
  // The running thread uses this object's members, so a query in progress must end before they are
  // destroyed.
  wait();
  BL_LOG(LOG_TRACE, "%s", "");
}

int32_t qQuiry_device::Quiry_Flash_Info(FLASH_INF& FlashInf) {
  FlashInf.reset();
  if (!device || !device->openedHere()) return -1;
  SptiUsb usb;
  SptiUpdate_p update;
  // The first failing step ends the query and its status is returned. Fields filled before it keep
  // their values, and those not reached keep what reset gave them. A page that does not decode
  // logs "Decode flash buffer failed. -1" and returns -1.
  try {
    FwVersionRecord version;
    // The version is needed again at the end, where the page is decoded by it.
    check(update.get_fw_ver(*device, &version), "Get fw version record failed. %d");
    check(usb.get_device_str(*device, &FlashInf.device_name), "Get device name failed. %d");
    if (usb.get_fwver_str(*device, &FlashInf.fw_version, &FlashInf.fw_build_date) != 0)
      throw StepFailure("Get fw version failed.", -1);
    ICSeries series;
    if (!usb.check_icseries(*device, &series)) throw StepFailure("Check IC model failed", -1);
    FlashInf.model_name = series.model_name();
    FlashInf.interface_name = series.interface_name();
    check(usb.get_lnkspeed_str(*device, &FlashInf.link_speed), "Get USB link speed failed. %d");
    uint8_t forceUsb2 = 0;
    check(update.read_risc_dummy14(*device, &forceUsb2), "Check disconnect force usb2 failed. %d");
    FlashInf.force_usb2 = forceUsb2 ? "true" : "false";
    // This result is not checked, so a failure here does not end the query.
    usb.get_boot_str(*device, &FlashInf.boot_mode);
    std::vector<uint8_t> page(kConfPageSize, 0);
    check(usb.read_conf_page(*device, page.data(), kConfPageSize), "Read conf page failed. %d");
    check(FlashInf.Decode_Buf_FlashInf(page.data(), kConfPageSize, version.major, version.minor, version.patch),
          "Decode flash buffer failed. %d");
  } catch (const StepFailure& failure) {
    BL_LOG(LOG_CRITICAL, "%s", failure.what());
    return failure.status;
  }
  return 0;
}

qQuiry_device::VolumeFacts qQuiry_device::read_volume_facts() const {
  VolumeFacts facts;
  std::string letter;
  const bool found = device && getVolumeLetter(device->userDataString(Dlist::KEY_DEVICE_PATH), &letter);
  // Called without a letter too: given an empty one, it sets the three texts to n/a and looks no
  // further.
  getVolumeInfo(found ? letter : std::string(), &facts.label, &facts.fileSystem, &facts.partitionStyle, nullptr,
                QString::fromLatin1(kNotAvailable));
  facts.letter = found ? letter : kNotAvailable;
  return facts;
}

void qQuiry_device::query_device(Dlist::DEVICE_INF* dev, FLASH_INF& FlashInf) {
  device = dev;
  if (!device) return;
  // The volume is looked up before the bridge is busy with our commands;
  // its facts are stored after them, whatever their result.
  const VolumeFacts facts = read_volume_facts();
  device->open_fd();
  (void)Quiry_Flash_Info(FlashInf);
  (void)device->close_fd();
  // Stored only now because Quiry_Flash_Info begins with reset(), which would put drive_letter
  // back to n/a.
  FlashInf.drive_letter = facts.letter;
  FlashInf.volume_label = facts.label;
  FlashInf.file_system = facts.fileSystem;
  FlashInf.partition_style = facts.partitionStyle;
}

void qQuiry_device::run() {
  FLASH_INF FlashInf;
  query_device(device, FlashInf);
  // Without a device the signal still goes out, carrying this invalid index.
  QModelIndex index;
  if (device) device->userData(Dlist::KEY_TREE_INDEX, index);
  emit Send_FlashInfo(index, FlashInf);
}
