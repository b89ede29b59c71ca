// Writing an image into the drive's shadow MBR table, chunk by chunk.
#include "bridge/console_output.h"
#include "bridge/log.h"
#include "opal/opal_sed_p.h"
#include "opal_failure.h"
#include "protocol/opal_protocol.h"

int32_t OpalSed_p::initialise_ownership(dHandle& device, const OpalPassword& msid) {
  int32_t status = take_ownership(device, msid);
  if (status != 0) {
    consolePrint("take_ownership fail\n");
    return status;
  }
  status = activate_locking_sp(device, msid);
  if (status != 0) {
    consolePrint("activate_locking_sp fail\n");
    return status;
  }
  status = locking_range_setup(device, msid);
  if (status != 0) {
    consolePrint("locking_range_setup fail\n");
    return status;
  }
  // A drive without a shadow MBR has nothing to enable; a single read that
  // says so is confirmed by a second one before the enable is skipped.
  for (int read = 0; read < 2; ++read) {
    uint8_t discovery[protocol::opal::len::kDiscovery] = {};
    status = opal_fw_get_discovery0(device, discovery);
    if (status != 0) return status;
    if (!(discovery[protocol::opal::kDiscoveryFlagsByte] & protocol::opal::flag::kMbrNotSupported))
      break;
    if (read == 1) return 0;
  }
  status = set_mbr_enable(device, msid);
  if (status != 0) consolePrint("set_mbr_enable fail\n");
  return status;
}

int32_t OpalSed_p::mbr_write_init(dHandle& device, const uint32_t* totalSize) {
  context_ = std::make_unique<MbrWriteContext>();
  context_->setTotalSize(*totalSize);
  try {
    uint8_t block[protocol::opal::len::kMsid] = {};
    int32_t status = opal_fw_get_msid(device, block);
    if (status != 0) throwOpalFailure(status, "Opal get msid failed. %d", status);
    OpalPassword msid;
    if (!decodeMsidBlock(block, &msid))
      throwOpalFailure(-1, "Opal get msid failed. Invalid msid length %d.", block[1]);
    context_->setMsid(msid);
    // The MSID becomes the owner's PIN: a read that does not authenticate
    // (a damaged answer) must never be set.
    status = opal_check_pwd(device, msid);
    if (status != 0)
      throwOpalFailure(status, "Opal get msid failed. The MSID read does not authenticate. %d", status);
    status = initialise_ownership(device, msid);
    if (status != 0) throwOpalFailure(status, "Opal initial failed. %d", status);
    status = opal_fw_get_properties(device, context_->properties());
    if (status != 0) throwOpalFailure(status, "Opal get properties failed. %d", status);
    uint32_t maxBufSize = 0;
    status = get_fw_max_bufSize(device, &maxBufSize);
    if (status != 0) throwOpalFailure(status, "Get max buffer size failed.");
    context_->setMaxBufSize(maxBufSize);
  } catch (const OpalFailure& failure) {
    BL_LOG(LOG_CRITICAL, "%s", failure.what());
    return failure.status();
  }
  return 0;
}

int32_t OpalSed_p::mbr_write_prepare(uint32_t offset, uint8_t** data, uint32_t* length) {
  context_->prepare(offset, data, length);
  return 0;
}

int32_t OpalSed_p::mbr_write_chunk(dHandle& device) { return opal_write_mbr(device); }

int32_t OpalSed_p::mbr_done(dHandle& device) {
  // The drive ends a shadow write only on a chunk marked last. An image that
  // fills its last chunk exactly leaves it unmarked, so an empty marked chunk
  // closes the write before MBRDone.
  if (context_->bytes()[protocol::opal::mbr::kLastChunkByte] == 0) {
    uint8_t* data = nullptr;
    uint32_t length = 0;
    context_->prepare(context_->totalSize(), &data, &length);
    const int32_t status = opal_write_mbr(device);
    if (status != 0) return status;
  }
  return opal_mbr_done(device, context_->msid());
}
