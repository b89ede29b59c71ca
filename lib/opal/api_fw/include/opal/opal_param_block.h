// Parameter blocks of the Opal functions that carry a password.
#pragma once

#include <cstdint>
#include <vector>

#include "opal/opal_password.h"

// `length` bytes: byte 0 = 0, byte 1 = password length, bytes 2-33 the
// password, the rest 0 (callers then set their option bytes).
std::vector<uint8_t> makePwdBlock(const OpalPassword& password, uint32_t length);

// `length` bytes: byte 9 = password length, bytes 10-41 the password, the
// rest 0 (locking range set-up and password check).
std::vector<uint8_t> makeAuthBlock(const OpalPassword& password, uint32_t length);
