// The CD-ROM drive a bridge presents beside its disk when a CD-ROM image
// is stored in its flash: a read-only unit of 2048-byte blocks holding the
// image. Vendor commands reach the bridge through it as through the disk.
#pragma once

#include <vector>

#include "scsi_unit.h"
#include "sim/bridge.h"

namespace gadget {

class CdromUnit : public ScsiUnit {
 public:
  static constexpr uint32_t kBlockSize = 2048;

  // The image is padded to whole blocks.
  CdromUnit(sim::Bridge& bridge, std::vector<uint8_t> image);

  uint32_t blockSize() const override { return kBlockSize; }
  sim::Reply execute(const uint8_t* cdb, uint32_t cdbLength, sim::Direction direction,
                     uint8_t* data, uint32_t length) override;

 private:
  sim::Reply inquiry(const uint8_t* cdb, uint8_t* data, uint32_t length);
  sim::Reply read10(const uint8_t* cdb, uint8_t* data, uint32_t length) const;

  sim::Bridge& bridge_;
  std::vector<uint8_t> image_;
};

}  // namespace gadget
