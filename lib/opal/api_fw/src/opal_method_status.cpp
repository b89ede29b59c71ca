/*
 * Extracts a method status from SCSI sense data and turns status numbers into log text.
 */
#include "opal/opal_method_status.h"

#include "protocol/opal_protocol.h"

// The table is a function-local static, built on first use, so the reference stays valid for later
// callers.
const std::map<int32_t, const char*>& opal_status_text() {
  static const std::map<int32_t, const char*> table{
      {1, "Not have authorization."},
      {3, "SP is busy."},
      {4, "SP in fail life cycle state."},
      {5, "SP in IssuedDisabled state."},
      {6, "SP in Frozen state"},
      {7, "No concurrent sessions available."},
      {8, "Object's uniqueness conflict."},
      {9, "Insufficient space."},
      {10, "Insufficient rows."},
      {12, "Invalid parameter."},
      {15, "TPer malfunction."},
      {16, "Transaction failure."},
      {17, "Response overflow."},
      {18, "Authority locked out."},
      {63, "Failed."},
  };
  return table;
}

// Numbers without an entry still give usable text: 11 becomes "Unknown method status 11."
std::string opalStatusText(int32_t status) {
  const auto& table = opal_status_text();
  const auto it = table.find(status);
  if (it != table.end()) return it->second;
  return "Unknown method status " + std::to_string(status) + ".";
}

// Returns 0, meaning no method error, for null sense, another sense key or a zero marker byte.
// Otherwise the status byte is returned as it stands, so it can itself be 0.
int32_t opalMethodStatusFromSense(const uint8_t* sense) {
  namespace op = protocol::opal;
  if (sense == nullptr) return 0;
  if (sense[2] != op::kSenseKey || sense[op::kSenseMarkerByte] == 0) return 0;
  return sense[op::kSenseStatusByte];
}
