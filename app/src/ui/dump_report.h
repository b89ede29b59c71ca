// One device's block of the device information report.
#pragma once

#include <QString>
#include <string>

class FLASH_INF;

// Rebuilds the information's lines (and prints them to the standard
// output), then lays out the block: the device name between two lines of
// asterisks (the Linux names below it, when known), the configuration lines, boot mode, firmware version and
// date, package, UUID and the force-USB 2.0 state.
QString deviceReportBlock(const std::string& deviceName, const std::string& linuxNames, FLASH_INF& info);
