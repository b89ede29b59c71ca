// The Opal side of the bridge: the firmware's numbered Opal functions and
// the MBR shadow operations built on them. The bridge runs the TCG sessions
// itself; a method failure comes back in the sense data and is returned as
// the TCG method status. Every operation takes the opened device and
// returns 0 or the failing status. The MSID is never logged or printed.
#pragma once

#include <cstdint>
#include <memory>

#include "bridge/dhandle.h"
#include "bridge/spti_usb_p.h"
#include "opal/mbr_write_context.h"
#include "opal/opal_password.h"
#include "opal/ssd_info.h"

class OpalSed_p : public virtual SptiUsb_p {
 public:
  OpalSed_p();
  ~OpalSed_p() override;

  // One Opal function call (0xA8 in, 0x27 out, function in CDB byte 5).
  // The TCG method status when the sense data carries one (its text is
  // logged), else the transport status.
  [[nodiscard]] int32_t opal_call_in(dHandle& device, uint8_t function, void* data, uint32_t length);
  [[nodiscard]] int32_t opal_call_out(dHandle& device, uint8_t function, void* data, uint32_t length);

  // The functions, each with its parameter block.
  [[nodiscard]] int32_t take_ownership(dHandle& device, const OpalPassword& password);
  [[nodiscard]] int32_t activate_locking_sp(dHandle& device, const OpalPassword& password);
  [[nodiscard]] int32_t opal_revert_tper(dHandle& device, const OpalPassword& password);
  [[nodiscard]] int32_t locking_range_setup(dHandle& device, const OpalPassword& password);
  // 0 when the password authenticates.
  [[nodiscard]] int32_t opal_check_pwd(dHandle& device, const OpalPassword& password);
  [[nodiscard]] int32_t set_mbr_enable(dHandle& device, const OpalPassword& password);
  [[nodiscard]] int32_t opal_mbr_done(dHandle& device, const OpalPassword& password);
  // Sends the first max-buffer-size bytes of the write context.
  [[nodiscard]] int32_t opal_write_mbr(dHandle& device);
  [[nodiscard]] int32_t opal_revert_locking_sp(dHandle& device, const OpalPassword& password);
  [[nodiscard]] int32_t opal_fw_get_discovery0(dHandle& device, uint8_t* block /* 72 */);
  [[nodiscard]] int32_t opal_fw_get_identify(dHandle& device, uint8_t* block /* 71 */);
  [[nodiscard]] int32_t opal_fw_get_properties(dHandle& device, uint8_t* block /* 16 */);
  [[nodiscard]] int32_t opal_fw_get_msid(dHandle& device, uint8_t* block /* 36 */);

  // Reads discovery, identify and MSID into ssdinfo(). 1 when discovery or
  // identify fails, the status when the MSID read fails, -1 when the MSID
  // answer is garbage (a length over 32).
  [[nodiscard]] int32_t get_ssdinfo(dHandle& device);
  const SsdInfo& ssdinfo() const { return ssdinfo_; }

  // Reverts the Locking SP, then the TPer, with `password`, and clears the
  // password slot in device RAM; *removed once all three succeeded.
  [[nodiscard]] int32_t pwd_remove(dHandle& device, const OpalPassword& password, bool* removed);
  // Writes `length` password bytes and the length to the device RAM slots.
  [[nodiscard]] int32_t pwd_ram_save(dHandle& device, const uint8_t* password, uint32_t length);
  // Logs "Failed. <text of status>".
  static void print_opal_method_status_code_msg(int32_t status);

  // Whether MBR shadowing is in effect and whether the MSID still
  // authenticates; both false when the drive facts cannot be read.
  [[nodiscard]] int32_t mbr_isEnabled(dHandle& device, bool* enabled, bool* msid_ok);
  // Puts the drive back into its delivered state with the MSID.
  [[nodiscard]] int32_t mbr_clean_with_msid(dHandle& device);

  // Starts an MBR write of *totalSize bytes: new context, ownership with the
  // MSID, MBR shadowing enabled, drive properties and transfer size read.
  [[nodiscard]] int32_t mbr_write_init(dHandle& device, const uint32_t* totalSize);
  // Where the chunk at image offset `offset` goes and how long it is; no
  // device access.
  [[nodiscard]] int32_t mbr_write_prepare(uint32_t offset, uint8_t** data, uint32_t* length);
  [[nodiscard]] int32_t mbr_write_chunk(dHandle& device);
  // Marks the MBR write done (MBRDone with the MSID).
  [[nodiscard]] int32_t mbr_done(dHandle& device);

  const MbrWriteContext& context() const { return *context_; }

  // The TCG method status the last Opal function call came back with, 0
  // when it carried none (success or a transport failure): tells a method
  // status apart from a transport status of the same number.
  int32_t last_method_status() const { return lastMethodStatus_; }
  // What the MSID check of the last mbr_isEnabled returned (0: the MSID
  // authenticates); -1 before any.
  int32_t msid_check_status() const { return msidCheckStatus_; }

 private:
  [[nodiscard]] int32_t callOutWithPassword(dHandle& device, uint8_t function,
                                            const OpalPassword& password, uint32_t length,
                                            int optionByte);
  [[nodiscard]] int32_t callOutWithAuth(dHandle& device, uint8_t function,
                                        const OpalPassword& password, uint32_t length);
  // Ownership, Locking SP, range and MBR enable with the MSID; prints the
  // failing function's line on the console.
  [[nodiscard]] int32_t initialise_ownership(dHandle& device, const OpalPassword& msid);

  // The call's result: the method status in `sense`, else the transport's.
  int32_t callResult(int32_t transportStatus, const uint8_t* sense);

  SsdInfo ssdinfo_;
  std::unique_ptr<MbrWriteContext> context_;
  int32_t lastMethodStatus_ = 0;
  int32_t msidCheckStatus_ = -1;
};
