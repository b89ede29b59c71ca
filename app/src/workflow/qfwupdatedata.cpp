/*
 * Packs and unpacks fields of the run data and registers its type for queued signals.
 */
#include "qfwupdatedata.h"

#include "protocol/le.h"

void ToolSettingsData::setSteps(uint32_t stepBits) {
  // Bits outside 8..13 survive: setSteps(0x03) stores 0x300.
  UpdateSettings = (UpdateSettings & ~(kStepAll << kStepShift)) | ((stepBits & kStepAll) << kStepShift);
}

uint32_t ConfPanelValues::cdromFlashAddress() const { return le::get32(cdrom_cfg.data() + 1); }

void registerFwUpdateDataType() { qRegisterMetaType<QFwUpdateData>("QFwUpdateData"); }
