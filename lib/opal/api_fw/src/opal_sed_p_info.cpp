// What the drive reports: discovery, identify, MSID, and from them whether
// MBR shadowing is in effect.
#include "bridge/log.h"
#include "opal/opal_sed_p.h"
#include "opal_failure.h"

// Fills ssdinfo_ in the order discovery, identify, MSID, and stops at the first failure, leaving
// the later parts at their defaults.
int32_t OpalSed_p::get_ssdinfo(dHandle& device) {
  try {
    ssdinfo_ = SsdInfo{};
    // A failed discovery or identify is reported as 1 whatever the call returned, while a failed
    // MSID read keeps its own status. An MSID length over the limit gives -1.
    if (opal_fw_get_discovery0(device, ssdinfo_.discovery.data()) != 0)
      throwOpalFailure(1, "opal_fw_get_discovery0 failed. %d", 1);
    if (opal_fw_get_identify(device, ssdinfo_.identify.data()) != 0)
      throwOpalFailure(1, "opal_fw_get_identify failed. %d", 1);
    uint8_t block[protocol::opal::len::kMsid] = {};
    const int32_t status = opal_fw_get_msid(device, block);
    if (status != 0) throwOpalFailure(status, "Get msid failed. %d", status);
    if (!decodeMsidBlock(block, &ssdinfo_.msid))
      throwOpalFailure(-1, "Get msid failed. Invalid msid length %d.", block[1]);
  } catch (const OpalFailure& failure) {
    BL_LOG(LOG_CRITICAL, "%s", failure.what());
    return failure.status();
  }
  return 0;
}

// Both outputs are false unless the drive's data could be read.
int32_t OpalSed_p::mbr_isEnabled(dHandle& device, bool* enabled, bool* msid_ok) {
  *enabled = false;
  *msid_ok = false;
  const int32_t status = get_ssdinfo(device);
  if (status != 0) {
    BL_LOG(LOG_CRITICAL, "Opal get ssidinfo failed. %d", status);
    return status;
  }
  *enabled = mbrShadowEnabled(ssdinfo_.discoveryFlags());
  // A rejected MSID is an answer, not an error: the function still returns 0 with *msid_ok false,
  // and the reason stays in msidCheckStatus_.
  msidCheckStatus_ = opal_check_pwd(device, ssdinfo_.msid);
  *msid_ok = msidCheckStatus_ == 0;
  return 0;
}
