/*
 * Reads series and flash size of the first selected device; an empty selection or a failed open
 * returns early with what is known.
 */
#include "selected_chip.h"

#include "bridge/flash_product_table.h"
#include "bridge/sptiupdate.h"

SelectedChip selectedChipOf(const Dlist::DLIST_SEL& devices) {
  SelectedChip chip;
  if (devices.empty() || !devices.front()) return chip;
  Dlist::DEVICE_INF& device = *devices.front();
  device.userData(Dlist::KEY_IC_SERIES, chip.series);
  if (device.open_fd().is_invalid()) return chip;
  static const Flash::FLASH_PRODUCT_TABLE table;
  SptiUpdate update;
  const int64_t size = update.read_flash_id(device, [](const uint8_t id[4]) -> int64_t {
    // The table counts in kB: 512 becomes 524288 bytes.
    return int64_t(table.get_flash_size_kB(id, 4)) * 1024;
  });
  (void)device.close_fd();
  // A negative size leaves flashSize unset.
  if (size >= 0) chip.flashSize = static_cast<uint32_t>(size);
  return chip;
}
