// Putting a drive back into its delivered state with a password (the MSID).
#include <cstring>

#include "bridge/log.h"
#include "opal/opal_sed_p.h"
#include "opal_failure.h"
#include "protocol/le.h"
#include "protocol/opal_protocol.h"

// Returns 0 only when both reverts and the clearing of the password in RAM succeeded.
int32_t OpalSed_p::mbr_clean_with_msid(dHandle& device) {
  bool enabled = false;
  bool msidOk = false;
  // Called for its side effect of reading the MSID into ssdinfo_; the two flags do not influence
  // what follows.
  int32_t status = mbr_isEnabled(device, &enabled, &msidOk);
  if (status != 0) return status;
  bool removed = false;
  status = pwd_remove(device, ssdinfo_.msid, &removed);
  if (status != 0) BL_LOG(LOG_CRITICAL, "pwd remove msid failed. %d", status);
  return status;
}

// Reverts the locking SP, then the TPer, then clears the password in RAM. The first failure ends
// the sequence and its status is returned; steps already done are not undone, and *removed stays
// false.
int32_t OpalSed_p::pwd_remove(dHandle& device, const OpalPassword& password, bool* removed) {
  *removed = false;
  try {
    int32_t status = opal_revert_locking_sp(device, password);
    if (status != 0) throwOpalFailure(status, "opal_revert_locking_sp failed. %d", status);
    status = opal_revert_tper(device, password);
    if (status != 0) throwOpalFailure(status, "opal_revert_tper failed. %d", status);
    // The saved password is overwritten with kMaxPassword zero bytes, and pwd_ram_save records
    // that full width as its length, not 0.
    const uint8_t cleared[protocol::opal::kMaxPassword] = {};
    status = pwd_ram_save(device, cleared, sizeof cleared);
    if (status != 0) throwOpalFailure(status, "Clean pwd failed. %d", status);
  } catch (const OpalFailure& failure) {
    // A lockout gets an extra hint on top of the failed step's own message.
    if (failure.status() == protocol::opal::status::kAuthorityLockedOut)
      BL_LOG(LOG_CRITICAL, "Reach max fail tries. Device has locked out. Re-plug to retry.");
    BL_LOG(LOG_CRITICAL, "%s", failure.what());
    return failure.status();
  }
  *removed = true;
  return 0;
}

// Writes the password bytes first and their length second, to two separate addresses. If the
// second write fails, the new bytes are already in place beside the old length.
int32_t OpalSed_p::pwd_ram_save(dHandle& device, const uint8_t* password, uint32_t length) {
  try {
    int32_t status = write_reg(device, protocol::opal::kPwdRamAddress, password, length);
    if (status != 0) throwOpalFailure(status, "Write OPAL_PWD_ADDR failed. %d", status);
    uint8_t lengthBytes[4];
    // The length goes out as four little-endian bytes: 32 becomes 20 00 00 00 in hex.
    le::put32(lengthBytes, length);
    status = write_reg(device, protocol::opal::kPwdLenRamAddress, lengthBytes, sizeof lengthBytes);
    if (status != 0) throwOpalFailure(status, "Write OPAL_PWD_LEN_ADDR failed");
  } catch (const OpalFailure& failure) {
    // Logged as a warning here; pwd_remove then logs its own critical message for the same status.
    BL_LOG(LOG_WARNING, "%s", failure.what());
    return failure.status();
  }
  return 0;
}
