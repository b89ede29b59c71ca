/*
 * Simulates the security functions of an Opal drive. callIn() fills a buffer with facts about the
 * drive; callOut() takes a block carrying a password and changes state_. A callOut() request
 * passes through fixed stages: known function and length, password and option fields,
 * authentication, then the change itself. state_ carries PINs, failure counters and the shadow
 * table from call to call, so order matters: Admin1 functions need an active Locking SP, and the
 * shadow can be marked done only after a write's last chunk.
 */
#include "sim/opal_drive.h"

#include <algorithm>
#include <cstring>

#include "protocol/le.h"
#include "protocol/opal_protocol.h"

namespace sim {
namespace {

namespace op = protocol::opal;

// Selects the PIN and the failure counter that authenticate() works on.
enum class Authority { Sid, Admin1 };

// Reports a failed method: the status travels in the last sense field, under a marker that sets it
// apart from the plain refusals of rejected().
Reply methodStatus(uint8_t status) {
  Reply reply;
  reply.status = kStatusCheckCondition;
  reply.sense = makeSense(op::kSenseKey, op::kSenseMarker, status);
  return reply;
}

Reply rejected(uint8_t asc) {
  Reply reply;
  reply.status = kStatusCheckCondition;
  reply.sense = makeSense(kSenseIllegalRequest, asc, 0);
  return reply;
}

// The password a block carries; *ok is false when its length byte is
// beyond the 32-byte field.
std::string passwordAt(const uint8_t* data, uint32_t lengthByte, uint32_t bytes, bool* ok) {
  // The length is checked before any password byte is read. Length 0 passes here and gives an
  // empty string, which authenticate() then refuses.
  const uint8_t n = data[lengthByte];
  *ok = n <= op::kMaxPassword;
  return *ok ? std::string(reinterpret_cast<const char*>(data + bytes), n) : std::string();
}

void putText(uint8_t* out, const std::string& text, size_t width) {
  std::memset(out, ' ', width);
  std::memcpy(out, text.data(), std::min(text.size(), width));
}

// Checks `password` against the authority's PIN, counting failures. 0,
// NOT_AUTHORIZED, or AUTHORITY_LOCKED_OUT once the limit is reached.
uint8_t authenticate(const OpalDriveConfig& config, OpalDriveState& state, Authority authority,
                     const std::string& password) {
  const bool sid = authority == Authority::Sid;
  uint32_t& tries = sid ? state.sidTries : state.admin1Tries;
  // Tested before the password, so at the limit even the right one is refused. With a limit of 5,
  // five wrong tries answer NOT_AUTHORIZED and the sixth AUTHORITY_LOCKED_OUT. A limit of 0 turns
  // lockout off.
  if (config.tryLimit > 0 && tries >= config.tryLimit) return op::status::kAuthorityLockedOut;
  const std::string& pin = sid ? state.sidPin : state.admin1Pin;
  // An empty password never matches, even against an empty PIN such as Admin1's after a revert.
  if (!password.empty() && password == pin) {
    tries = 0;
    return 0;
  }
  ++tries;
  return op::status::kNotAuthorized;
}

// Clears what belongs to the Locking SP and the shadow; the SID PIN, its counter and the ownership
// stay.
void revertLockingSp(OpalDriveState& state) {
  state.lockingActive = false;
  state.admin1Pin.clear();
  state.admin1Tries = 0;
  state.rangeSetUp = false;
  state.mbrEnabled = false;
  state.mbrDone = false;
  state.locked = false;
  state.lastChunkSeen = false;
  state.nextChunkOffset = 0;
  state.shadow.clear();
}

// offset counts from the start of the shadow table, dataAt from the start of the block.
struct ChunkFields {
  uint32_t offset = 0;
  uint32_t length = 0;
  uint32_t dataAt = 0;
};

// The chunk fields of an MBR write block, checked against the block and
// the table: false for anything a well-behaved host would not send.
bool readChunkFields(const uint8_t* block, uint32_t blockLength, const OpalDriveConfig& config,
                     ChunkFields* out) {
  namespace mbr = op::mbr;
  const uint8_t reserve = block[mbr::kReserveByte];
  const uint8_t first = block[mbr::kFirstChunkByte];
  if (reserve > 1 || first > 1 || block[mbr::kLastChunkByte] > 1) return false;
  // Only a whole 64 KiB block that the drive takes in one packet may go
  // without framing room.
  const bool roomNeeded = !(blockLength == mbr::kMaxBlock && config.properties < blockLength);
  // With 64 KiB blocks and a packet size of at least 64 KiB the reserve flag must be 0; for a
  // shorter block or a smaller packet size it must be 1.
  if ((reserve == 1) != roomNeeded) return false;
  if (le::get32(block + mbr::kOffsetHighField) != 0 || le::get32(block + mbr::kLengthHighField) != 0)
    return false;
  out->offset = le::get32(block + mbr::kOffsetField);
  out->length = le::get32(block + mbr::kLengthField);
  // The first-chunk flag must be set at offset 0 and nowhere else.
  if ((out->offset == 0) != (first == 1)) return false;
  const uint32_t header = reserve ? mbr::headerSize(out->offset) : 0;
  out->dataAt = mbr::kChunkArea + header;
  // Header, data and trailer must fit the block together. Without reserve, header and trailer
  // count as 0 and the data starts right at kChunkArea.
  const uint64_t end = uint64_t(out->dataAt) + out->length + (reserve ? mbr::kTrailerBytes : 0);
  if (end > blockLength) return false;
  return uint64_t(out->offset) + out->length <= config.shadowSize;
}

}  // namespace

OpalDrive::OpalDrive(const OpalDriveConfig& config) : config_(config) {
  state_.owned = !config.ownerPassword.empty();
  // An unowned drive answers to its MSID, so that is the password which first takes ownership.
  state_.sidPin = state_.owned ? config.ownerPassword : config.msid;
  state_.lockingActive = config.lockingActive;
  // Matches what activation in callOut() does: Admin1 starts with the SID PIN.
  if (state_.lockingActive) state_.admin1Pin = state_.sidPin;
  state_.mbrEnabled = config.mbrEnabled;
  state_.mbrDone = config.mbrDone;
  state_.lastChunkSeen = config.mbrDone;  // a table someone finished writing
  state_.locked = config.locked;
}

// Ends a lockout and clears the done flag. PINs, shadow and lastChunkSeen stay, so a finished
// shadow can be marked done again without rewriting it.
void OpalDrive::powerCycle() {
  state_.sidTries = 0;
  state_.admin1Tries = 0;
  state_.mbrDone = false;
}

Reply OpalDrive::callIn(uint8_t function, uint8_t* data, uint32_t length) {
  if (!config_.present) return rejected(kAscInvalidCommandOpcode);
  // Zeroed first, so the answers below fill in only their own fields, and a call refused for its
  // function or length leaves zeros.
  if (length) std::memset(data, 0, length);
  switch (function) {
    case op::fn::kGetDiscovery0: {
      if (length != op::len::kDiscovery) break;
      if (config_.garbageDiscovery) {
        std::memset(data, 0xFF, length);
        return Reply{};
      }
      uint8_t flags = op::flag::kLockingSupported;
      if (state_.lockingActive) flags |= op::flag::kLockingEnabled;
      // This flag is inverted: it is set when the shadow is missing.
      if (!config_.shadowSupported) flags |= op::flag::kMbrNotSupported;
      if (state_.locked) flags |= op::flag::kLocked;
      if (state_.mbrEnabled) flags |= op::flag::kMbrEnabled;
      if (state_.mbrDone) flags |= op::flag::kMbrDone;
      data[op::kDiscoveryFlagsByte] = flags;
      return Reply{};
    }
    case op::fn::kGetIdentify:
      if (length != op::len::kIdentify) break;
      putText(data, config_.model, 40);
      putText(data + 40, config_.serial, 20);
      putText(data + 60, config_.firmware, 8);
      return Reply{};
    case op::fn::kGetProperties:
      if (length != op::len::kProperties) break;
      le::put32(data, config_.properties);
      return Reply{};
    case op::fn::kGetMsid: {
      if (length != op::len::kMsid) break;
      const size_t n = std::min<size_t>(config_.msid.size(), op::kMaxPassword);
      std::memcpy(data + op::kPwdBytes, config_.msid.data(), n);
      // A configured answer of 0 or more replaces only the reported length; the copied bytes stay
      // the same, so the two can disagree.
      data[op::kPwdLengthByte] = config_.msidLengthAnswer >= 0
                                     ? static_cast<uint8_t>(config_.msidLengthAnswer)
                                     : static_cast<uint8_t>(n);
      return Reply{};
    }
    default:
      return rejected(kAscInvalidFieldInCdb);
  }
  // Reached when a length check above left the switch.
  return rejected(kAscInvalidFieldInCdb);
}

Reply OpalDrive::callOut(uint8_t function, const uint8_t* data, uint32_t length,
                         uint32_t blockLength) {
  if (!config_.present) return rejected(kAscInvalidCommandOpcode);
  namespace fn = op::fn;
  namespace len = op::len;
  // What a function's block must look like before its contents are used.
  struct Shape {
    uint8_t function;
    uint32_t length;
    bool authBlock;  // password at bytes 9/10 instead of 1/2
    int option;      // the option byte this function must carry; -1 any
  };
  static const Shape kShapes[] = {
      {fn::kTakeOwnership, len::kTakeOwnership, false, -1},
      {fn::kActivateLockingSp, len::kActivateLockingSp, false, -1},
      {fn::kRevertTper, len::kRevertTper, false, 0},
      {fn::kLockingRangeSetup, len::kLockingRangeSetup, true, -1},
      {fn::kCheckPwd, len::kCheckPwd, true, -1},
      {fn::kSetMbrEnable, len::kSetMbrEnable, false, -1},
      {fn::kMbrDone, len::kMbrDone, false, -1},
      {fn::kWriteMbr, 0, false, -1},
      {fn::kRevertLockingSp, len::kRevertLockingSp, false, 1},
  };
  const Shape* shape = nullptr;
  for (const Shape& s : kShapes)
    if (s.function == function) shape = &s;
  // The table also guards the switch below, which has no default. A new function needs both a row
  // and a case: without the row it is refused here, without the case it would report success and
  // do nothing.
  if (!shape) return rejected(kAscInvalidFieldInCdb);
  // A table length of 0 means the size varies and must equal the caller's blockLength.
  const uint32_t expected = shape->length ? shape->length : blockLength;
  if (length != expected) return rejected(kAscInvalidFieldInCdb);

  bool passwordOk = false;
  const std::string password =
      shape->authBlock ? passwordAt(data, op::kAuthLengthByte, op::kAuthBytes, &passwordOk)
                       : passwordAt(data, op::kPwdLengthByte, op::kPwdBytes, &passwordOk);
  // Comes before authentication, so a malformed block does not count as a failed try.
  if (!passwordOk || (shape->option >= 0 && data[op::kOptionByte] != shape->option))
    return methodStatus(op::status::kInvalidParameter);

  auto check = [&](Authority authority) -> uint8_t {
    if (authority == Authority::Admin1 && !state_.lockingActive)
      return op::status::kInvalidParameter;  // no session to an inactive Locking SP
    return authenticate(config_, state_, authority, password);
  };
  uint8_t status = 0;
  switch (function) {
    case fn::kTakeOwnership:
      // Authenticates SID with the password sent (the MSID while the drive is
      // not owned), which then stays the SID PIN.
      status = authenticate(config_, state_, Authority::Sid, password);
      if (status == 0) {
        state_.sidPin = password;
        state_.owned = true;
      }
      break;
    case fn::kActivateLockingSp:
      status = check(Authority::Sid);
      // Activating again still needs the password but leaves Admin1's PIN alone.
      if (status == 0 && !state_.lockingActive) {
        state_.lockingActive = true;
        state_.admin1Pin = state_.sidPin;
      }
      break;
    case fn::kLockingRangeSetup:
      status = check(Authority::Admin1);
      if (status == 0) state_.rangeSetUp = true;
      break;
    case fn::kCheckPwd:
      // Changes nothing but the SID failure counter, which a right password resets.
      status = check(Authority::Sid);
      break;
    case fn::kSetMbrEnable:
      status = check(Authority::Admin1);
      if (status == 0 && !config_.shadowSupported) status = op::status::kInvalidParameter;
      if (status == 0) {
        state_.mbrEnabled = true;
        // Enabling clears the done flag, so it has to be set again afterwards.
        state_.mbrDone = false;
      }
      break;
    case fn::kMbrDone:
      status = check(Authority::Admin1);
      // The shadow is done only once its write ended with the last chunk.
      if (status == 0 && data[op::kOptionByte] != 0 && !state_.lastChunkSeen) status = op::status::kFail;
      // Option 0 clears the flag and needs no finished write; any other value sets it.
      if (status == 0) state_.mbrDone = data[op::kOptionByte] != 0;
      break;
    case fn::kWriteMbr: {
      ChunkFields chunk;
      // Fields are checked before the password, so a bad chunk costs no try.
      if (!config_.shadowSupported || !readChunkFields(data, length, config_, &chunk)) {
        status = op::status::kInvalidParameter;
        break;
      }
      status = check(Authority::Admin1);
      if (status != 0) break;
      // A write starts at offset 0 and goes on where the previous chunk ended.
      if (chunk.offset != 0 && chunk.offset != state_.nextChunkOffset) {
        status = op::status::kInvalidParameter;
        break;
      }
      const size_t end = size_t(chunk.offset) + chunk.length;
      // The table only grows here, so a shorter rewrite keeps the old bytes beyond its end.
      if (state_.shadow.size() < end) state_.shadow.resize(end, 0);
      std::memcpy(state_.shadow.data() + chunk.offset, data + chunk.dataAt, chunk.length);
      ++shadowVersion_;
      state_.lastChunkSeen = data[op::mbr::kLastChunkByte] == 1;
      // After the last chunk only offset 0 is accepted. A new write's first chunk, unless also its
      // last, clears lastChunkSeen, which holds back the done flag until that write ends.
      state_.nextChunkOffset = state_.lastChunkSeen ? 0 : uint32_t(end);
      break;
    }
    case fn::kRevertLockingSp:
      status = check(Authority::Admin1);
      if (status == 0) {
        revertLockingSp(state_);
        ++shadowVersion_;
      }
      break;
    case fn::kRevertTper:
      status = check(Authority::Sid);
      if (status == 0) {
        // Drops ownership, both counters, the Locking SP and the shadow at once. The MSID must be
        // put back after this reset, or it would be lost with the rest.
        state_ = OpalDriveState{};
        state_.sidPin = config_.msid;
        ++shadowVersion_;
      }
      break;
  }
  return status == 0 ? Reply{} : methodStatus(status);
}

}  // namespace sim
