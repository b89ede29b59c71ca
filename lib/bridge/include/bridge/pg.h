// The parameter book as the production workflow sees it: encode the
// configuration page for a device and report the serial it received.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bridge/serial_increment.h"

class PG_p;

class PG {
 public:
  PG();
  ~PG();
  PG(const PG&) = delete;
  PG& operator=(const PG&) = delete;

  // See PG_p::PGParam_Encode_Buf.
  [[nodiscard]] int PGParam_Encode_Buf(const std::string& cfgPath, uint8_t* buffer, uint32_t size,
                                       uint32_t major, uint32_t minor, uint32_t patch);

  // Reads the .cfg and checks its values before anything is written
  // (PG_p::check_values): one line naming the file, line and key, or empty
  // when the values are usable or the file cannot be read (the steps that
  // follow report that).
  std::string check_cfg(const std::string& cfgPath, uint32_t major, uint32_t minor, uint32_t patch,
                        bool serialRequired);

  // Advances the SERIAL counter in the .cfg (PG_p::write_inc_serial_str).
  [[nodiscard]] int write_inc_serial_str(const std::string& cfgPath, int32_t increment);
  // Advances it with the counter drawn from `draw` (PG_p::write_drawn_serial_str).
  [[nodiscard]] int write_drawn_serial_str(const std::string& cfgPath, const SerialDraw& draw, std::string* error);

  // Encodes the page from the .cfg as the last write_inc_serial_str read
  // and wrote it under the file's lock, reading the file no more: the page
  // carries the serial that advance produced, whatever another station has
  // written to the file since (PG_p::PGParam_Encode_Nodes).
  // `cfgPath` names the file in a refusal of the advanced values.
  [[nodiscard]] int encode_advanced_page(const std::string& cfgPath, uint8_t* buffer, uint32_t size,
                                         uint32_t major, uint32_t minor, uint32_t patch);

  // The SERIAL text of the last encoding ("n/a" without one).
  std::string get_serial_text() const;

 private:
  std::unique_ptr<PG_p> d;
};
