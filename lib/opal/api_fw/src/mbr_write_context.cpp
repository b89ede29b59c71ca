/*
 * Builds the shadow-MBR write block in one fixed, zero-filled buffer, whose little-endian fields
 * double as the object's state between calls. The size setters come before prepare(), which reads
 * both sizes back out of the buffer to lay out a chunk. The caller then fills the returned data
 * area in place, and the same buffer goes to the drive.
 */
#include "opal/mbr_write_context.h"

#include <algorithm>
#include <cstring>

#include "protocol/le.h"
#include "protocol/opal_protocol.h"

namespace op = protocol::opal;

MbrWriteContext::MbrWriteContext() : bytes_(kSize, 0) {}

// Wipes the stored MSID, the sizes and the chunk flags together, so the setters must run again
// before prepare().
void MbrWriteContext::reset() { std::fill(bytes_.begin(), bytes_.end(), 0); }

void MbrWriteContext::setMsid(const OpalPassword& msid) {
  const uint8_t n = std::min<uint8_t>(msid.length, op::kMaxPassword);
  // Clear the full password width first, or a shorter MSID would leave the tail of a longer one
  // behind it.
  std::memset(bytes_.data() + op::kPwdBytes, 0, op::kMaxPassword);
  bytes_[op::kPwdLengthByte] = n;
  std::memcpy(bytes_.data() + op::kPwdBytes, msid.bytes.data(), n);
}

OpalPassword MbrWriteContext::msid() const {
  OpalPassword msid;
  // The length is clamped again on reading, so a stray length byte cannot make the copy run past
  // the password field.
  msid.length = std::min<uint8_t>(bytes_[op::kPwdLengthByte], op::kMaxPassword);
  std::memcpy(msid.bytes.data(), bytes_.data() + op::kPwdBytes, msid.length);
  return msid;
}

// Sizes are forced into 0x1000..kMaxBlock: 0 is stored as 4096.
void MbrWriteContext::setMaxBufSize(uint32_t size) {
  le::put32(bytes_.data() + kMaxBufSizeField, std::clamp<uint32_t>(size, 0x1000, op::mbr::kMaxBlock));
}

// The getter clamps too, so a buffer still all zero yields 4096, and prepare() can subtract the
// chunk area's start from it.
uint32_t MbrWriteContext::maxBufSize() const {
  return std::clamp<uint32_t>(le::get32(bytes_.data() + kMaxBufSizeField), 0x1000,
                              op::mbr::kMaxBlock);
}

uint32_t MbrWriteContext::propertiesWord() const { return le::get32(bytes_.data() + kPropertiesField); }

void MbrWriteContext::setTotalSize(uint32_t size) {
  le::put32(bytes_.data() + kTotalSizeField, size);
}

uint32_t MbrWriteContext::totalSize() const { return le::get32(bytes_.data() + kTotalSizeField); }

// The pointer handed out aims into this object's buffer, and the next prepare() zeroes what was
// written there. *length is the room behind the chunk header.
MbrChunkLayout MbrWriteContext::prepare(uint32_t offset, uint8_t** data, uint32_t* length) {
  const uint32_t m = maxBufSize();
  const MbrChunkLayout layout = mbr_chunk_layout(m, propertiesWord(), totalSize(), offset);
  uint8_t* b = bytes_.data();
  b[op::mbr::kReserveByte] = layout.reserve ? 1 : 0;
  b[op::mbr::kFirstChunkByte] = offset == 0 ? 1 : 0;
  // Set but not cleared here: once a chunk was the last, the mark stays until reset(), and
  // mbr_done reads it to decide whether a closing chunk is still due.
  if (layout.last) b[op::mbr::kLastChunkByte] = 1;
  // Zero the old chunk, so a short final one is padded with zeros and not with earlier image data.
  std::memset(b + op::mbr::kChunkArea, 0, m - op::mbr::kChunkArea);
  le::put32(b + op::mbr::kOffsetField, offset);
  le::put32(b + op::mbr::kOffsetHighField, 0);
  le::put32(b + op::mbr::kLengthField, layout.capacity);
  le::put32(b + op::mbr::kLengthHighField, 0);
  *data = b + op::mbr::kChunkArea + layout.header;
  *length = layout.capacity;
  return layout;
}
