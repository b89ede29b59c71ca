// .cfg texts that tests build pages from.
#pragma once

#include <string>

namespace testsupport {

// Every one of the 49 keys with a value at its largest: counted lists with
// as many entries as fit (U2PHY 127, U3PHY 85), fixed lists at their size,
// strings longer than their size (cut on the page), numbers of all ones.
// The serial carries counter markers ("SN...+0x00ff") and fills the long
// serial field whole (31 characters). The page takes 851 bytes.
std::string allKeysCfgText();

}  // namespace testsupport
