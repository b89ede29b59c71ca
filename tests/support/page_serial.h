// The serial number a configuration page gives a device, read from the
// page's bytes as the page format lays them out (not with our decoder):
// the SERIAL record is tag 7 followed by a USB string descriptor
// (bLength = 2 + 2n, bDescriptorType 3, n UTF-16LE characters).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The text of the first SERIAL record in `page` whose text starts with
// `prefix` (which tells it from bytes of other records that happen to look
// alike); empty when there is none.
std::string serialOnPage(const std::vector<uint8_t>& page, const std::string& prefix);

// The configuration page (bytes 2048-4095) of a bridge's parameter window
// as the simulator keeps it in its state folder (<state>/bridge<N>/param.bin).
std::vector<uint8_t> pageInState(const std::string& stateDir, int bridgeNumber);
