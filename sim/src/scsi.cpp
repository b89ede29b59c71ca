#include "sim/scsi.h"

namespace sim {

Sense makeSense(uint8_t key, uint8_t asc, uint8_t ascq) {
  Sense sense{};
  sense[0] = 0x70;  // current error, fixed format
  sense[2] = key & 0x0F;
  sense[7] = static_cast<uint8_t>(sense.size() - 8);  // additional sense length
  sense[12] = asc;
  sense[13] = ascq;
  return sense;
}

}  // namespace sim
