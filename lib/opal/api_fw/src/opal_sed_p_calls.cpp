// The firmware's numbered Opal functions and how their results come back.
#include <cstring>
#include <vector>

#include "bridge/log.h"
#include "opal/opal_method_status.h"
#include "opal/opal_param_block.h"
#include "opal/opal_sed_p.h"
#include "protocol/opal_protocol.h"
#include "protocol/vendor_protocol.h"

namespace op = protocol::opal;

// A TCG method status in the sense data outranks the transport status.
int32_t OpalSed_p::callResult(int32_t transportStatus, const uint8_t* sense) {
  const int32_t method = opalMethodStatusFromSense(sense);
  // Stored even when it is 0, so an earlier call's method error does not linger.
  lastMethodStatus_ = method;
  // With method status 18 in the sense data the caller gets 18, whatever the transport returned;
  // with 0 it gets the transport's own result.
  if (method == 0) return transportStatus;
  print_opal_method_status_code_msg(method);
  return method;
}

// A context exists from the start, so the write calls have one to work on before mbr_write_init
// replaces it with a fresh one.
OpalSed_p::OpalSed_p() : context_(std::make_unique<MbrWriteContext>()) {}
OpalSed_p::~OpalSed_p() = default;

void OpalSed_p::print_opal_method_status_code_msg(int32_t status) {
  BL_LOG(LOG_CRITICAL, "Failed. %s", opalStatusText(status).c_str());
}

// The function number travels in the second command byte and the remaining six stay zero. data
// must have room for length bytes.
int32_t OpalSed_p::opal_call_in(dHandle& device, uint8_t function, void* data, uint32_t length) {
  const uint8_t command[8] = {protocol::cmd::kOpalIn, function};
  // Zeroed so that a transport that leaves the sense untouched reads as no method status: the
  // marker byte is then 0.
  uint8_t sense[kSenseBytes] = {};
  return callResult(read_flash(device, command, length, data, cmd_timeout, 0, sense), sense);
}

int32_t OpalSed_p::opal_call_out(dHandle& device, uint8_t function, void* data, uint32_t length) {
  const uint8_t command[8] = {protocol::cmd::kOpalOut, function};
  uint8_t sense[kSenseBytes] = {};
  return callResult(write_flash(device, command, length, data, cmd_timeout, sense), sense);
}

// A negative optionByte leaves that byte as makePwdBlock built it; 0 or more is written over it.
// The block must be long enough to contain kOptionByte.
int32_t OpalSed_p::callOutWithPassword(dHandle& device, uint8_t function,
                                       const OpalPassword& password, uint32_t length,
                                       int optionByte) {
  std::vector<uint8_t> block = makePwdBlock(password, length);
  if (optionByte >= 0) block[op::kOptionByte] = static_cast<uint8_t>(optionByte);
  return opal_call_out(device, function, block.data(), length);
}

// Same path as callOutWithPassword, but with the authentication layout and no option byte.
int32_t OpalSed_p::callOutWithAuth(dHandle& device, uint8_t function, const OpalPassword& password,
                                   uint32_t length) {
  std::vector<uint8_t> block = makeAuthBlock(password, length);
  return opal_call_out(device, function, block.data(), length);
}

// initialise_ownership calls this first, with the MSID as the password.
int32_t OpalSed_p::take_ownership(dHandle& device, const OpalPassword& password) {
  return callOutWithPassword(device, op::fn::kTakeOwnership, password, op::len::kTakeOwnership, -1);
}

int32_t OpalSed_p::activate_locking_sp(dHandle& device, const OpalPassword& password) {
  std::vector<uint8_t> block = makePwdBlock(password, op::len::kActivateLockingSp);
  // This call needs its own flag byte, which callOutWithPassword does not set, so the block is
  // built here.
  block[op::kActivateFlagByte] = 1;
  return opal_call_out(device, op::fn::kActivateLockingSp, block.data(), op::len::kActivateLockingSp);
}

// Writes option 0, where opal_revert_locking_sp writes 1. pwd_remove runs this one second.
int32_t OpalSed_p::opal_revert_tper(dHandle& device, const OpalPassword& password) {
  return callOutWithPassword(device, op::fn::kRevertTper, password, op::len::kRevertTper, 0);
}

int32_t OpalSed_p::locking_range_setup(dHandle& device, const OpalPassword& password) {
  return callOutWithAuth(device, op::fn::kLockingRangeSetup, password, op::len::kLockingRangeSetup);
}

// 0 means the password authenticated. mbr_isEnabled and mbr_write_init both use this to test the
// MSID they have just read.
int32_t OpalSed_p::opal_check_pwd(dHandle& device, const OpalPassword& password) {
  return callOutWithAuth(device, op::fn::kCheckPwd, password, op::len::kCheckPwd);
}

int32_t OpalSed_p::set_mbr_enable(dHandle& device, const OpalPassword& password) {
  return callOutWithPassword(device, op::fn::kSetMbrEnable, password, op::len::kSetMbrEnable, -1);
}

// Sent after the last chunk; mbr_done first makes sure that a chunk marked last has gone out.
int32_t OpalSed_p::opal_mbr_done(dHandle& device, const OpalPassword& password) {
  return callOutWithPassword(device, op::fn::kMbrDone, password, op::len::kMbrDone, 1);
}

// Sends the block that prepare() filled. The length is the same maxBufSize() that prepare() used
// for its layout, so the size must not change between the two calls.
int32_t OpalSed_p::opal_write_mbr(dHandle& device) {
  return opal_call_out(device, op::fn::kWriteMbr, context_->data(), context_->maxBufSize());
}

int32_t OpalSed_p::opal_revert_locking_sp(dHandle& device, const OpalPassword& password) {
  return callOutWithPassword(device, op::fn::kRevertLockingSp, password, op::len::kRevertLockingSp,
                             1);
}

// block must hold at least op::len::kDiscovery bytes; the three readers below likewise fill a
// buffer of their own fixed length.
int32_t OpalSed_p::opal_fw_get_discovery0(dHandle& device, uint8_t* block) {
  return opal_call_in(device, op::fn::kGetDiscovery0, block, op::len::kDiscovery);
}

int32_t OpalSed_p::opal_fw_get_identify(dHandle& device, uint8_t* block) {
  return opal_call_in(device, op::fn::kGetIdentify, block, op::len::kIdentify);
}

int32_t OpalSed_p::opal_fw_get_properties(dHandle& device, uint8_t* block) {
  return opal_call_in(device, op::fn::kGetProperties, block, op::len::kProperties);
}

int32_t OpalSed_p::opal_fw_get_msid(dHandle& device, uint8_t* block) {
  return opal_call_in(device, op::fn::kGetMsid, block, op::len::kMsid);
}
