/*
 * Turns a raw CDB and its data phase into the Command that handlers read, and builds their common
 * replies.
 */
#include "command.h"

#include "protocol/le.h"
#include "protocol/vendor_protocol.h"

namespace sim {

bool Command::isVendor() const {
  return opcode == protocol::kOpRead || opcode == protocol::kOpWrite;
}

Command parseCommand(const uint8_t* cdb, uint32_t cdbLength, Direction direction, uint8_t* data,
                     uint32_t length) {
  Command c;
  // A null CDB counts as empty whatever length came with it, so no byte of it is read below.
  if (!cdb) cdbLength = 0;
  c.cdb = cdb;
  c.cdbLength = cdbLength;
  c.opcode = cdbLength > 0 ? cdb[0] : 0xFF;  // no CDB: no known command
  c.direction = direction;
  c.data = data;
  c.length = length;
  // A vendor CDB that is too short keeps its opcode, but code, subCommand, param and
  // cdbTransferLength stay zero.
  if (c.isVendor() && cdbLength >= uint32_t(protocol::kCdbLength)) {
    c.code = cdb[protocol::kCdbCommandByte];
    c.subCommand = cdb[protocol::kCdbSubCommandByte];
    c.param = le::get32(cdb + protocol::kCdbParamOffset);
    c.cdbTransferLength = le::get32(cdb + protocol::kCdbLengthOffset);
  }
  return c;
}

Reply goodReply() { return Reply{}; }

Reply illegalRequest(uint8_t asc) {
  Reply reply;
  reply.status = kStatusCheckCondition;
  reply.sense = makeSense(kSenseIllegalRequest, asc, 0);
  return reply;
}

Reply writeProtected() {
  Reply reply;
  reply.status = kStatusCheckCondition;
  reply.sense = makeSense(kSenseDataProtect, kAscWriteProtected, 0);
  return reply;
}

}  // namespace sim
