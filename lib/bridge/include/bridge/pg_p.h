// The parameter book: reads a .cfg into records of the configuration page
// (the Read_Book), lays them out as the 2048-byte page, and decodes a page
// read from a device into the Decoded_Book.
//
// Version numbers are those of a firmware version record: for encoding the
// image being programmed, for decoding the device's own firmware.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bridge/general_parser.h"
#include "bridge/pg_key_def.h"
#include "bridge/pg_param.h"
#include "bridge/serial_increment.h"

class PG_p : public GeneralParser {
 public:
  PG_p();

  // Builds the page from the .cfg at `cfgPath` into buffer[0, size): zeros,
  // then the records in table order. 0, or -1 (logged) for a null buffer, a
  // file that cannot be read, a value the page cannot carry as written
  // (check_values) or a .cfg without any usable key.
  [[nodiscard]] int PGParam_Encode_Buf(const std::string& cfgPath, uint8_t* buffer, uint32_t size,
                                       uint32_t major, uint32_t minor, uint32_t patch);

  // Builds the page as PGParam_Encode_Buf does, from the .cfg nodes this
  // book holds now (its last read, with the values set since) without
  // reading any file: after write_inc_serial_str, the file as that advance
  // read and wrote it under the file's lock, so the page carries the serial
  // this advance produced and no later one. 0, or -1 (logged) for a null
  // buffer, a value the page cannot carry as written (check_values with
  // SERIAL required: a counter that grew past its field) or no usable key.
  // `cfgPath` only names the file in that message.
  [[nodiscard]] int PGParam_Encode_Nodes(const std::string& cfgPath, uint8_t* buffer, uint32_t size,
                                         uint32_t major, uint32_t minor, uint32_t patch);

  // Reads the .cfg and builds the Read_Book. 0, or -1 when the file cannot
  // be read. The version rule applies only for major != 0.
  [[nodiscard]] int PGParam_Read(const std::string& cfgPath, uint32_t major, uint32_t minor,
                                 uint32_t patch);

  // Decodes buffer[0, length) into the Decoded_Book; never reads past it.
  // 0 (also when decoding stopped early), or -1 for a null buffer or a
  // negative length.
  [[nodiscard]] int PGParam_Decode_Buf(const uint8_t* buffer, int32_t length, uint32_t major,
                                       uint32_t minor, uint32_t patch);

  // The first value of the .cfg last read (PGParam_Read) that the page
  // cannot carry as written, as one line naming the file, the line and the
  // key (pg_value_check.h); empty when there is none. `serialRequired`:
  // a missing SERIAL is a problem too.
  std::string check_values(const std::string& cfgPath, bool serialRequired) const;

  // Getters on the Read_Book.
  // A PG_NUMBER's number, or the first (at most 7) payload bytes of a
  // PG_FIXED_BYTES record little-endian; the low 32 bits. False for other
  // kinds or a missing tag.
  bool get_param_number(int32_t tag, int32_t& out) const;
  // The record's text, "n/a" when there is none.
  std::string get_param_text(int32_t tag) const;
  // The record's payload (the bytes after the tag).
  bool get_param_bytes(int32_t tag, std::vector<uint8_t>& out) const;

  // Setters on the .cfg nodes of the last read: 0 when set, -2 when the key
  // is missing, of another kind, or the tag is not a parameter.
  [[nodiscard]] int set_param_number(int32_t tag, int32_t value);
  [[nodiscard]] int set_param_text(int32_t tag, const std::string& text);
  // Writes the nodes back to `path`: 0 or -1.
  [[nodiscard]] int write_cfg(const std::string& path);

  // Advances the counter in the string value of `tag`'s key in the .cfg and
  // writes the file back, under the process-wide serial mutex. 0; -1 the
  // file could not be read or written; -3 the key has no quoted string;
  // -2 the new string could not be stored; -4 the serial could not be
  // split (an empty segment or a counter beyond 64 bits; file untouched).
  // On 0 the book holds the file's nodes as this advance wrote them.
  [[nodiscard]] int write_inc_serial_str(const std::string& cfgPath, int32_t increment, int32_t tag);
  // The same with the counter drawn from a shared source (drawSerialInFile);
  // -5 when it gives none, with its reason in *error.
  [[nodiscard]] int write_drawn_serial_str(const std::string& cfgPath, const SerialDraw& draw, int32_t tag,
                                           std::string* error);

  // Sizes SERIAL and PRODUCT of this book's key table for a firmware version.
  void apply_fw_version(uint32_t major, uint32_t minor, uint32_t patch);

  const PGKeyTable& keyTable() const { return key_table; }
  const std::vector<PGParam>& readBook() const { return Read_Book; }
  const std::vector<PGParam>& decodedBook() const { return Decoded_Book; }

 protected:
  PGKeyTable key_table;  // per book: the version rule of one thread never touches another's
  std::vector<PGParam> Read_Book;
  std::vector<PGParam> Decoded_Book;

 private:
  // The Read_Book record of one key, or false when the .cfg gives it no
  // usable value.
  bool readRecord(const PGKeyDef& def, PGParam& record);
  // The Read_Book from the nodes held now, sized for the firmware version.
  void buildReadBook(uint32_t major, uint32_t minor, uint32_t patch);
  // Why the book read last cannot be laid out as a page (a value the page
  // cannot carry, or no usable key); empty when it can.
  std::string bookProblem(const std::string& cfgPath, bool serialRequired) const;
  // Zeros buffer[0, size), then the Read_Book's records one after another.
  void layOutPage(uint8_t* buffer, uint32_t size) const;
  const PGParam* findReadRecord(int32_t tag) const;
};
