// The host's MBR write context: the block sent with each MBR write call
// (its first max-buffer-size bytes) followed by what the host keeps for
// the write: the bridge's max buffer size, the drive properties and the
// image size.
#pragma once

#include <cstdint>
#include <vector>

#include "opal/mbr_chunk_layout.h"
#include "opal/opal_password.h"

class MbrWriteContext {
 public:
  static constexpr uint32_t kSize = 65560;
  static constexpr uint32_t kMaxBufSizeField = 65536;
  static constexpr uint32_t kPropertiesField = 65540;
  static constexpr uint32_t kPropertiesSize = 16;
  static constexpr uint32_t kTotalSizeField = 65556;

  MbrWriteContext();

  // Back to all zeroes, as a new write starts.
  void reset();

  void setMsid(const OpalPassword& msid);
  OpalPassword msid() const;

  // Kept within 4096..65536, the range of the bridge's transfer size.
  void setMaxBufSize(uint32_t size);
  uint32_t maxBufSize() const;
  uint8_t* properties() { return bytes_.data() + kPropertiesField; }
  uint32_t propertiesWord() const;
  void setTotalSize(uint32_t size);
  uint32_t totalSize() const;

  // Lays out the chunk starting at image offset `offset`: clears the chunk
  // area, fills the chunk fields and returns where the caller puts the
  // data and how many bytes.
  MbrChunkLayout prepare(uint32_t offset, uint8_t** data, uint32_t* length);

  // The whole context; its first maxBufSize() bytes are the block the MBR
  // write call sends.
  const uint8_t* bytes() const { return bytes_.data(); }
  uint8_t* data() { return bytes_.data(); }

 private:
  std::vector<uint8_t> bytes_;
};
