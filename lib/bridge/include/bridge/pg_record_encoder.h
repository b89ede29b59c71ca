// Read_Book records built from .cfg values: bytes = tag byte + payload as
// it goes into the configuration page, text = the display form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bridge/pg_param.h"

// PG_COUNTED_BYTES (the list already starts with its count byte) and
// PG_FIXED_BYTES (zero-padded): the list cut to `size` bytes.
PGParam pgBytesRecord(const PGKeyDef& def, const std::vector<uint8_t>& list);

// PG_NUMBER: the low `size` bytes of `value`, little-endian.
PGParam pgNumberRecord(const PGKeyDef& def, int64_t value);

// PG_SCSI_STRING: `value` padded with spaces and cut to `size`.
PGParam pgScsiStringRecord(const PGKeyDef& def, const std::string& value);

// PG_USB_STRING: a string descriptor of at most size / 2 characters. For
// SERIAL the increment markers ("+" and the first "0x") are left out of the
// descriptor but kept in the text.
PGParam pgUsbStringRecord(const PGKeyDef& def, const std::string& value);
