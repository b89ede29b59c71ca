/*
 * Lays out one device's details as a block of plain text, built in UTF-8 and turned into a QString
 * at the end.
 */
#include "dump_report.h"

#include "qtbridge/flashinf.h"

QString deviceReportBlock(const std::string& deviceName, const std::string& linuxNames, FLASH_INF& info) {
  // Comes first because the loop below reads info.lines, which this call rebuilds.
  info.print_items();
  std::string text;
  text += "**************************************************************\nDevice : ";
  text += deviceName;
  if (!linuxNames.empty()) text += "\nLinux : " + linuxNames;
  text += "\n**************************************************************\n";
  for (const std::string& line : info.lines) text += line + "\n";
  text += "\nBoot Mode : " + info.boot_mode + "\n";
  text += "FW Ver : " + info.fw_version + "\n";
  text += "FW Build Date : " + info.fw_build_date + "\n";
  text += "IC Pkg Type : " + info.interface_name + "\n";
  text += "UUID : " + info.uuid + "\n\n";
  text += "Disconn_ForceUSB2 : " + info.force_usb2 + "\n\n\n\n";
  // The explicit size keeps text that follows an embedded zero byte.
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}
