/*
 * Defines the parameter records of a configuration page: tag, key name, size and type. The encoder
 * walks the table in order, so the row order is also the order of the records in the page, while
 * the decoder looks rows up by tag. applyPgVersionRule adjusts a caller's own copy to a firmware
 * version, since the shared table is const.
 */
#include "bridge/pg_key_table.h"

const PGKeyTable& pgKeyTable() {
  // The size means different things by type. For a number it is the byte width, for a SCSI string
  // the padded field width, and for fixed bytes the padded length. For counted bytes it is an
  // upper limit on the payload, and for a USB string it is twice the character limit, so 30 allows
  // 15 characters.
  static const PGKeyTable table = {
      {1, "U2PHY", 256, PG_COUNTED_BYTES},
      {2, "U3PHY", 256, PG_COUNTED_BYTES},
      {3, "VID", 2, PG_NUMBER},
      {4, "PID", 2, PG_NUMBER},
      {6, "MANUFACTURE", 30, PG_USB_STRING},
      {5, "PRODUCT", kPgLongUsbString, PG_USB_STRING},
      {7, "SERIAL", kPgLongUsbString, PG_USB_STRING},
      {13, "SCSI_PRODUCT", 16, PG_SCSI_STRING},
      {12, "SCSI_VENDOR", 8, PG_SCSI_STRING},
      {8, "DISK_HOTPLUG", 1, PG_NUMBER},
      {9, "LED", 1, PG_NUMBER},
      {10, "PINMUX1", 4, PG_NUMBER},
      {11, "PINMUX2", 4, PG_NUMBER},
      {15, "U2_MAXPWR", 1, PG_NUMBER},
      {18, "U3_MAXPWR", 1, PG_NUMBER},
      {19, "ASPMDIS", 1, PG_NUMBER},
      {20, "PCIE_REFCLK", 1, PG_NUMBER},
      {21, "DISK_IPS_THRES", 1, PG_NUMBER},
      {22, "SWR_1_2V", 1, PG_NUMBER},
      {23, "EN_UPS", 1, PG_NUMBER},
      {24, "PD", 4, PG_NUMBER},
      {25, "CUSTOMIZED_LED", 15, PG_FIXED_BYTES},
      {26, "SUSPEND_LED_OFF", 1, PG_NUMBER},
      {27, "FORCE_USB_SPEED", 1, PG_NUMBER},
      {28, "FORCE_PCIE_SPEED", 1, PG_NUMBER},
      {29, "EN_U1U2", 1, PG_NUMBER},
      {30, "FORCE_USB_QUIRK", 4, PG_NUMBER},
      {31, "FORCE_PCIE_QUIRK", 4, PG_NUMBER},
      {32, "FAN", 4, PG_NUMBER},
      {33, "DIS_SHOW_EMPTY_DISK", 1, PG_NUMBER},
      {34, "FORCE_SATA_NORMAL_DMA", 1, PG_NUMBER},
      {35, "UART_DBG_PIN", 1, PG_NUMBER},
      {36, "FINGER_PRINT_EN", 1, PG_NUMBER},
      {37, "RM_INTERNAL_RD", 1, PG_NUMBER},
      {38, "HS_AUTO_SWITCH", 1, PG_NUMBER},
      {39, "UART_BAUD_RATE", 4, PG_NUMBER},
      {40, "CUSTOMIZED_DISK_IDENTIFY", 1, PG_NUMBER},
      {41, "HW_LED_CFG", 4, PG_NUMBER},
      {42, "CDROM_CFG", 15, PG_FIXED_BYTES},
      {43, "SUPPORT_HID", 4, PG_NUMBER},
      {44, "LATE_INIT_DISK", 1, PG_NUMBER},
      {45, "SCSI_WP_PIN", 1, PG_NUMBER},
      {46, "SD_MMC_TYPE", 1, PG_NUMBER},
      {47, "FORCE_PORT_TYPE", 1, PG_NUMBER},
      {48, "BCDDEVICE", 2, PG_NUMBER},
      {49, "SUSPEND_DISK_OFF", 1, PG_NUMBER},
      {50, "SCSI_WB_PIN", 1, PG_NUMBER},
      {51, "CUSTOMIZED_FEATURE", 8, PG_NUMBER},
      {52, "PERIPH_API", 1, PG_NUMBER},
  };
  return table;
}

const PGKeyDef* findPgKey(const PGKeyTable& table, int32_t tag) {
  // The result points into the given table, so it must not be kept once that table is changed or
  // destroyed.
  for (const PGKeyDef& def : table)
    if (def.tag == tag) return &def;
  return nullptr;
}

void applyPgVersionRule(PGKeyTable& table, uint32_t major, uint32_t minor, uint32_t patch) {
  const bool longSerial = major != 0 && minor >= 28 && patch >= 11;
  const bool longProduct = major != 0 && minor >= 20;
  // Both sizes are set either way, so the rule can be applied again to a table that an earlier
  // version has changed. Version 1.20.0 gives a long PRODUCT and a short SERIAL.
  for (PGKeyDef& def : table) {
    if (def.tag == kPgTagSerial) def.size = longSerial ? kPgLongUsbString : kPgShortUsbString;
    if (def.tag == kPgTagProduct) def.size = longProduct ? kPgLongUsbString : kPgShortUsbString;
  }
}
