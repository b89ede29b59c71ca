/*
 * Routes each command to the unit its number selects and turns the SCSI reply into a command
 * status. A failed command leaves its sense in the unit's slot; REQUEST SENSE is answered from
 * there without reaching the unit, and empties it. expected() and execute() read the same CDB, so
 * the direction passed to the unit agrees with the phase announced.
 */
#include "lun_table.h"

#include <algorithm>

#include "data_phase.h"
#include "protocol/scsi_opcodes.h"

namespace gadget {
namespace {

constexpr uint8_t kSenseNoSense = 0x00;
constexpr uint8_t kAscLunNotSupported = 0x25;
constexpr uint32_t kDefaultBlockSize = 512;

// Bytes of fixed-format sense data actually filled in.
uint32_t senseLength(const sim::Sense& sense) {
  // Byte 7 counts the bytes after the first 8: a value of 10 gives 18, capped at the array's size.
  return std::min<uint32_t>(uint32_t(sense.size()), 8u + sense[7]);
}

}  // namespace

void LunTable::add(std::unique_ptr<ScsiUnit> unit) { slots_.push_back({std::move(unit), {}}); }

uint8_t LunTable::maxLun() const {
  // The highest number, not the count: two units give 1, while an empty table gives 0 just as a
  // single unit does.
  return slots_.empty() ? 0 : static_cast<uint8_t>(slots_.size() - 1);
}

DataPhase LunTable::expected(uint8_t lun, const uint8_t* cdb, uint32_t cdbLength) const {
  // A number without a unit still gets a data phase, so execute() can answer it with
  // missingUnit().
  const uint32_t blockSize = lun < slots_.size() ? slots_[lun].unit->blockSize() : kDefaultBlockSize;
  return expectedDataPhase(cdb, cdbLength, blockSize);
}

CswStatus LunTable::execute(uint8_t lun, const uint8_t* cdb, uint32_t cdbLength, uint8_t* data,
                            uint32_t length) {
  if (lun >= slots_.size()) return missingUnit(cdb, data, length);
  Slot& slot = slots_[lun];
  if (cdb[0] == scsi::kOpRequestSense) {
    // Copied before the reset below, so asking twice yields the failure first and NO SENSE
    // afterwards.
    const sim::Sense sense = slot.sense.value_or(sim::makeSense(kSenseNoSense, 0, 0));
    slot.sense.reset();
    return requestSense(sense, data, length);
  }
  const sim::Direction direction = expected(lun, cdb, cdbLength).direction;
  // A command that moves nothing, such as a READ(10) of 0 blocks, goes down without a direction.
  const sim::Reply reply = slot.unit->execute(cdb, cdbLength, length ? direction : sim::Direction::None,
                                              data, length);
  // The stored sense stays as it was here, since no SCSI status came back.
  if (reply.transportError != 0) return kCswPhaseError;
  if (reply.status == sim::kStatusGood) {
    slot.sense.reset();
    return kCswPassed;
  }
  slot.sense = reply.sense;
  return kCswFailed;
}

CswStatus LunTable::requestSense(const sim::Sense& sense, uint8_t* data, uint32_t length) {
  const uint32_t n = std::min(length, senseLength(sense));
  std::copy_n(sense.begin(), n, data);
  std::fill(data + n, data + length, 0);
  return kCswPassed;
}

// INQUIRY answers "no unit here" (qualifier 3, type 0x1F); REQUEST SENSE
// tells why everything else failed.
CswStatus LunTable::missingUnit(const uint8_t* cdb, uint8_t* data, uint32_t length) {
  // There is no slot to keep sense in, so it is built anew and repeated requests get the same
  // answer.
  const sim::Sense sense = sim::makeSense(sim::kSenseIllegalRequest, kAscLunNotSupported, 0);
  if (cdb[0] == scsi::kOpRequestSense) return requestSense(sense, data, length);
  if (cdb[0] == scsi::kOpInquiry && length > 0) {
    std::fill(data, data + length, 0);
    // Qualifier 3 in the top three bits and type 0x1F below: 0x60 | 0x1F.
    data[0] = 0x7F;
    return kCswPassed;
  }
  return kCswFailed;
}

}  // namespace gadget
