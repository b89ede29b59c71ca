// Identification of a bridge that answers anything: INQUIRY, the version
// record, the product string, the chip registers, the link state, the boot
// mode, the transfer size, the flash identification, the eFuse IC id and
// the configuration page, each answer's bytes, status and sense taken from
// the input (see hostile_host.h). The library must stay inside its buffers,
// end, and give printable texts.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bridge/dhandle.h"
#include "bridge/spti_periph.h"
#include "bridge/spti_usb.h"
#include "bridge/sptiupdate_p.h"
#include "hostile_host.h"
#include "protocol/vendor_protocol.h"
#include "qtbridge/flashinf.h"
#include "scratch.h"

namespace {

void printable(const std::string& text) {
  for (unsigned char c : text)
    if (c == '\n' || c == '\r' || c == 0) std::abort();
}

void identify(dHandle& device) {
  SptiUsb usb;
  SptiUpdate_p update;
  (void)usb.is_target(device);
  (void)usb.is_cdrom_mode(device);
  FwVersionRecord version;
  (void)update.get_fw_ver(device, &version);
  FLASH_INF info;
  if (usb.get_device_str(device, &info.device_name) == 0) printable(info.device_name);
  if (usb.get_fwver_str(device, &info.fw_version, &info.fw_build_date) == 0) {
    printable(info.fw_version);
    printable(info.fw_build_date);
  }
  ICSeries series;
  (void)usb.check_icseries(device, &series);
  (void)usb.get_lnkspeed_str(device, &info.link_speed);
  uint8_t forceUsb2 = 0;
  (void)update.read_risc_dummy14(device, &forceUsb2);
  usb.get_boot_str(device, &info.boot_mode);
  uint32_t maxBuf = 0;
  (void)usb.get_fw_max_bufSize(device, &maxBuf);
  if (maxBuf < 4096 || maxBuf > 65536) std::abort();
  uint8_t flashId[4] = {};
  (void)usb.read_flash_id(device, flashId);
  uint8_t debug[116] = {};
  (void)usb.get_fw_dbgvars(device, debug);
  uint32_t icId = 0;
  SptiPeriph periph;
  (void)periph.efuse_read_ic_uuid(device, &icId);
  std::vector<uint8_t> page(protocol::kConfPageSize, 0);
  if (usb.read_conf_page(device, page.data(), protocol::kConfPageSize) == 0) {
    if (info.Decode_Buf_FlashInf(page.data(), protocol::kConfPageSize, version.major, version.minor,
                                 version.patch) != 0)
      std::abort();
    info.rebuild_lines();
    for (const std::string& line : info.lines) printable(line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::freopen("/dev/null", "w", stdout);  // the library's log lines
  HostileHost& host = installHostileHost();
  if (!seeding()) return 0;
  // Seeds: what each bridge of the default bench answers.
  for (size_t i = 0; i < host.bridgeCount(); ++i) {
    host.record();
    dHandle device;
    if (device.open(host.bridgePath(i).c_str()) != 0) continue;
    identify(device);
    (void)device.close();
    writeSeed("bridge-" + std::to_string(i), host.recorded());
  }
  std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HostileHost& host = installHostileHost();
  host.answerWith(data, size);
  dHandle device;
  if (device.open(host.bridgePath().c_str()) != 0) std::abort();
  identify(device);
  (void)device.close();
  return 0;
}
