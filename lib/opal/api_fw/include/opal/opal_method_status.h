// TCG method statuses as the bridge firmware reports them: found in the
// sense data of a failed Opal function call, and their texts for the log.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// Status -> text, for the statuses the firmware is known to report.
const std::map<int32_t, const char*>& opal_status_text();

// The text of `status`; a status without a listed text gets one naming it.
std::string opalStatusText(int32_t status);

// The method status carried by 32 bytes of sense data (key 0x09 in byte 2,
// byte 12 not 0, status in byte 13), or 0 when the sense carries none.
int32_t opalMethodStatusFromSense(const uint8_t* sense);
