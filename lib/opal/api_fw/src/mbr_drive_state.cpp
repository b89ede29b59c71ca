/*
 * Reads the drive's takeover and shadow state twice, judges whether it matches a finished write,
 * and words it for the operator. Both the verdict and the sentence rest on the read flag, which is
 * set only when the two reads succeed and agree.
 */
#include "mbr_drive_state.h"

#include "opal/opal_sed_p.h"
#include "protocol/opal_protocol.h"

namespace {

// The method status belongs to the latest Opal call, so it has to be compared before any further
// call. If it equals the failed MSID check's status, the drive itself refused the MSID, which is a
// valid answer.
bool readOnce(OpalSed_p& opal, dHandle& device, MbrDriveState* state) {
  bool enabled = false;
  bool msidOk = false;
  if (opal.mbr_isEnabled(device, &enabled, &msidOk) != 0) return false;
  // A check that failed in transport says nothing about the MSID.
  if (!msidOk && opal.msid_check_status() != opal.last_method_status()) return false;
  const uint8_t flags = opal.ssdinfo().discoveryFlags();
  state->lockingActive = (flags & protocol::opal::flag::kLockingEnabled) != 0;
  state->mbrEnabled = enabled;
  state->mbrDone = (flags & protocol::opal::flag::kMbrDone) != 0;
  state->msidAuthenticates = msidOk;
  return true;
}

bool same(const MbrDriveState& a, const MbrDriveState& b) {
  return a.lockingActive == b.lockingActive && a.mbrEnabled == b.mbrEnabled &&
         a.mbrDone == b.mbrDone && a.msidAuthenticates == b.msidAuthenticates;
}

}  // namespace

MbrDriveState readMbrDriveState(OpalSed_p& opal, dHandle& device) {
  MbrDriveState first, second;
  // A failure or mismatch drops both results, since neither can be preferred.
  if (!readOnce(opal, device, &first) || !readOnce(opal, device, &second) || !same(first, second))
    return MbrDriveState{};
  first.read = true;
  return first;
}

bool isWrittenState(const MbrDriveState& state) {
  return state.read && state.lockingActive && state.mbrEnabled && state.mbrDone &&
         state.msidAuthenticates;
}

std::string leftStateText(const MbrDriveState& state) {
  // Must come first: an unread state has lockingActive false and would otherwise be described as
  // delivered.
  if (!state.read)
    return "The drive's state could not be read back: it may be left taken over with its MSID, "
           "MBR shadowing on and part of the image in its shadow table; an MBR clean puts it back "
           "in its delivered state.";
  if (!state.lockingActive) return "The drive is left as it was delivered (Locking SP inactive).";
  std::string text = std::string("The drive is left taken over with its MSID (Locking SP active, MBR shadowing ") +
                     (state.mbrEnabled ? "on" : "off") + ", MBRDone " +
                     (state.mbrDone ? "set" : "not set") +
                     ", the shadow table may hold part of the image); ";
  if (!state.msidAuthenticates)
    return text + "its MSID no longer authenticates, so an MBR clean cannot put it back.";
  return text + "an MBR clean puts it back in its delivered state.";
}
