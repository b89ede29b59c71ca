/*
 * Turns configuration values into a binary parameter page and back. For encoding, buildReadBook
 * makes one record per key found and stores it in Read_Book, the book is checked, and layOutPage
 * copies the records into the buffer. Decoding fills the separate Decoded_Book, which the
 * get_param functions do not search. The set_param functions change only the parser's values, so
 * Read_Book shows a change after it has been rebuilt. Both directions share key_table, whose
 * string sizes depend on the firmware version last applied.
 */
#include "bridge/pg_p.h"

#include <algorithm>
#include <cstring>

#include "bridge/log.h"
#include "bridge/pg_key_table.h"
#include "bridge/pg_page_decoder.h"
#include "bridge/pg_record_encoder.h"
#include "bridge/pg_value_check.h"
#include "bridge/serial_increment.h"
#include "protocol/le.h"

namespace {

constexpr size_t kMaxFixedBytesNumber = 7;  // bytes of a PG_FIXED_BYTES record read as a number

}  // namespace

// The table is copied because apply_fw_version changes sizes in it.
PG_p::PG_p() : key_table(pgKeyTable()) {}

void PG_p::apply_fw_version(uint32_t major, uint32_t minor, uint32_t patch) {
  applyPgVersionRule(key_table, major, minor, patch);
}

// The key's type selects the Extract_KeyValue overload and the matching record builder. A false
// result means that the value could not be extracted; the caller then leaves the record out of the
// book.
bool PG_p::readRecord(const PGKeyDef& def, PGParam& record) {
  switch (def.type) {
    case PG_COUNTED_BYTES:
    case PG_FIXED_BYTES: {
      std::vector<uint8_t> list;
      if (!Extract_KeyValue(def.key, list)) return false;
      record = pgBytesRecord(def, list);
      return true;
    }
    case PG_NUMBER: {
      int64_t value = 0;
      if (!Extract_KeyValue(def.key, value)) return false;
      record = pgNumberRecord(def, value);
      return true;
    }
    case PG_SCSI_STRING:
    case PG_USB_STRING: {
      std::string text;
      if (!Extract_KeyValue(def.key, text)) return false;
      record = def.type == PG_SCSI_STRING ? pgScsiStringRecord(def, text) : pgUsbStringRecord(def, text);
      return true;
    }
  }
  return false;
}

int PG_p::PGParam_Read(const std::string& cfgPath, uint32_t major, uint32_t minor, uint32_t patch) {
  // Clearing first means that a failed read leaves an empty book, not the records of the previous
  // file.
  Read_Book.clear();
  if (!Read_CfgFile(cfgPath)) return -1;
  buildReadBook(major, minor, patch);
  return 0;
}

void PG_p::buildReadBook(uint32_t major, uint32_t minor, uint32_t patch) {
  Read_Book.clear();
  // Start from the full sizes, so that a page decoded earlier with this
  // book cannot shorten the strings of an encoding without a version.
  key_table = pgKeyTable();
  // Major 0 stands for no version and keeps the full sizes. The rule itself would choose the short
  // ones for it.
  if (major != 0) apply_fw_version(major, minor, patch);
  for (const PGKeyDef& def : key_table) {
    PGParam record;
    if (readRecord(def, record)) Read_Book.push_back(std::move(record));
  }
}

int PG_p::PGParam_Encode_Buf(const std::string& cfgPath, uint8_t* buffer, uint32_t size,
                             uint32_t major, uint32_t minor, uint32_t patch) {
  // The buffer is written only by layOutPage at the end, so each failure before that leaves its
  // contents as they were.
  if (!buffer) {
    BL_LOG(LOG_CRITICAL, "Invalid Buffer.");
    return -1;
  }
  if (PGParam_Read(cfgPath, major, minor, patch) != 0) {
    // The path is UTF-8; the narrow log keeps it intact where widening byte
    // by byte would garble every non-ASCII name.
    BL_LOG(LOG_CRITICAL, "PGParam_Read %s Failed.", cfgPath.c_str());
    return -1;
  }
  // Logged here: each encoding's messages carry its own name.
  if (const std::string problem = bookProblem(cfgPath, false); !problem.empty()) {
    // The message goes in as an argument, not as the format, because a '%' in it would be taken as
    // a conversion.
    BL_LOG(LOG_CRITICAL, "%s", problem.c_str());
    return -1;
  }
  layOutPage(buffer, size);
  return 0;
}

int PG_p::PGParam_Encode_Nodes(const std::string& cfgPath, uint8_t* buffer, uint32_t size, uint32_t major,
                               uint32_t minor, uint32_t patch) {
  if (!buffer) {
    BL_LOG(LOG_CRITICAL, "Invalid Buffer.");
    return -1;
  }
  // The book is built from the parser's present values, so changes made with set_param_number or
  // set_param_text are included. No file is read; cfgPath only goes to the value check.
  buildReadBook(major, minor, patch);
  // This path asks for the check with serialRequired set, whereas PGParam_Encode_Buf passes false.
  if (const std::string problem = bookProblem(cfgPath, true); !problem.empty()) {
    BL_LOG(LOG_CRITICAL, "%s", problem.c_str());
    return -1;
  }
  layOutPage(buffer, size);
  return 0;
}

std::string PG_p::bookProblem(const std::string& cfgPath, bool serialRequired) const {
  std::string problem = check_values(cfgPath, serialRequired);
  // The empty book is reported only when the value check found nothing, so a more specific message
  // takes precedence.
  if (problem.empty() && Read_Book.empty()) problem = "Read_Book is Empty.";
  return problem;
}

void PG_p::layOutPage(uint8_t* buffer, uint32_t size) const {
  // Zeroing the whole buffer gives the unused rest tag 0, which ends the page for the decoder.
  std::memset(buffer, 0, size);
  size_t offset = 0;
  for (const PGParam& record : Read_Book) {
    // offset never exceeds size, so the subtraction cannot wrap. With a size of 8 and two records
    // of 5 bytes, the second copies 3 bytes and later ones copy none.
    const size_t n = std::min(record.bytes.size(), size - offset);
    std::memcpy(buffer + offset, record.bytes.data(), n);
    offset += n;
  }
}

int PG_p::PGParam_Decode_Buf(const uint8_t* buffer, int32_t length, uint32_t major, uint32_t minor,
                             uint32_t patch) {
  if (!buffer || length < 0) return -1;
  // This changes key_table for later calls too, until buildReadBook restores it from the shared
  // table.
  apply_fw_version(major, minor, patch);
  Decoded_Book = decodePgPage(key_table, buffer, static_cast<size_t>(length));
  return 0;
}

std::string PG_p::check_values(const std::string& cfgPath, bool serialRequired) const {
  return pgValueProblem(*this, key_table, cfgPath, serialRequired);
}

// Records in Read_Book start with their tag byte, which the getters below skip with an offset of
// 1. Decoded records have no tag byte, so they must not be handled the same way.
const PGParam* PG_p::findReadRecord(int32_t tag) const {
  for (const PGParam& record : Read_Book)
    if (record.tag == tag) return &record;
  return nullptr;
}

bool PG_p::get_param_number(int32_t tag, int32_t& out) const {
  const PGParam* record = findReadRecord(tag);
  if (!record) return false;
  if (record->type == PG_NUMBER) {
    // Only the low 32 bits are kept, so a stored 0xFFFFFFFF comes out as -1.
    out = static_cast<int32_t>(static_cast<uint32_t>(record->number));
    return true;
  }
  if (record->type == PG_FIXED_BYTES) {
    // The tag byte is not counted. A 15-byte record therefore gives its first 7 payload bytes, and
    // the result is again cut to 32 bits.
    const size_t n = std::min(record->bytes.size() - 1, kMaxFixedBytesNumber);
    out = static_cast<int32_t>(static_cast<uint32_t>(le::getN(record->bytes.data() + 1, n)));
    return true;
  }
  return false;
}

std::string PG_p::get_param_text(int32_t tag) const {
  const PGParam* record = findReadRecord(tag);
  // A missing record gives "n/a", which differs from a record whose text is empty.
  return record ? record->text : "n/a";
}

bool PG_p::get_param_bytes(int32_t tag, std::vector<uint8_t>& out) const {
  const PGParam* record = findReadRecord(tag);
  if (!record) return false;
  // For a USB string the copied bytes still begin with the descriptor's length and type.
  out.assign(record->bytes.begin() + 1, record->bytes.end());
  return true;
}

int PG_p::set_param_number(int32_t tag, int32_t value) {
  const PGKeyDef* def = findPgKey(key_table, tag);
  // An unknown tag and a value that the parser does not store both give -2.
  return def && Set_ParserNode(def->key, static_cast<int64_t>(value)) ? 0 : -2;
}

int PG_p::set_param_text(int32_t tag, const std::string& text) {
  const PGKeyDef* def = findPgKey(key_table, tag);
  return def && Set_ParserNode(def->key, text) ? 0 : -2;
}

int PG_p::write_cfg(const std::string& path) { return Write_CfgFile(path) == 0 ? 0 : -1; }

namespace {

// Logs why an advance of `cfgPath` failed, under the name of the
// `function` that made it, and gives its status.
int32_t advanceStatus(const SerialAdvance& advance, const std::string& cfgPath, int32_t tag, const char* function) {
#define BL_LOG_AS(level, ...) \
  if ((level) >= kLogThreshold) log_printf((level), __FILE__, function, __LINE__, __VA_ARGS__)
  switch (advance.failure) {
    case SerialAdvanceFailure::ReadFailed:
      BL_LOG_AS(LOG_CRITICAL, "[Error]Read_CfgFile %s Failed. %s", cfgPath.c_str(), advance.error.c_str());
      break;
    case SerialAdvanceFailure::NoStringValue:
      BL_LOG_AS(LOG_CRITICAL, "[Error]Extract_KeyValue %d Failed.", tag);
      break;
    case SerialAdvanceFailure::StoreFailed:
      BL_LOG_AS(LOG_CRITICAL, "[Error]Set_ParserNode %d Failed.", tag);
      break;
    case SerialAdvanceFailure::ConversionFailed:
    case SerialAdvanceFailure::DrawFailed:
      // The status alone would lose why the serial could not be had.
      BL_LOG_AS(LOG_CRITICAL, "%s", advance.error.c_str());
      break;
    case SerialAdvanceFailure::None:
    // A failed write logs nothing here and shows only in the returned status.
    case SerialAdvanceFailure::WriteFailed:
      break;
  }
#undef BL_LOG_AS
  return serialAdvanceStatus(advance.failure);
}

}  // namespace

int PG_p::write_inc_serial_str(const std::string& cfgPath, int32_t increment, int32_t tag) {
  const PGKeyDef* def = findPgKey(key_table, tag);
  return advanceStatus(advanceSerialInFile(*this, cfgPath, def ? def->key : std::string(), increment), cfgPath, tag,
                       "PG_p::write_inc_serial_str");
}

int PG_p::write_drawn_serial_str(const std::string& cfgPath, const SerialDraw& draw, int32_t tag,
                                 std::string* error) {
  const PGKeyDef* def = findPgKey(key_table, tag);
  const SerialAdvance advance = drawSerialInFile(*this, cfgPath, def ? def->key : std::string(), draw);
  // The caller's text is replaced whatever the outcome, and a null error pointer means that the
  // caller does not want it.
  if (error) *error = advance.error;
  return advanceStatus(advance, cfgPath, tag, "PG_p::write_drawn_serial_str");
}
