// Whether a firmware image may go to the opened bridge, checked before
// anything is written to it.
#pragma once

#include <cstdint>
#include <string>

#include "bridge/dhandle.h"

// The image's boot target (BOOT_FLASH or BOOT_GOLDEN) in *target, or false
// with a one-line *error naming the file: unreadable, unknown magic, or not
// for this bridge's chip (an unidentified chip accepts every image).
bool checkImageFitsBridge(dHandle& device, const std::string& image, int32_t* target,
                          std::string* error);

// False with a one-line *error naming the file when a region of the image
// reaches beyond the bridge's flash. The flash size comes from the flash
// identification through the flash part table; an unknown part (or an
// identification the firmware does not give) is not checked.
bool checkImageFitsFlash(dHandle& device, const std::string& image, std::string* error);
