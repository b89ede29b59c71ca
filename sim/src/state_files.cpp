/*
 * Keeps a bridge's state in a folder of files and reads it back. Both savers use the same file
 * formats: saveStateFiles writes the full set on each call, while saveChangedStateFiles compares
 * the state with the caller's SavedStateFiles record and skips what is unchanged. Files are
 * replaced whole through a temporary file, except that saveChangedStateFiles can rewrite single
 * flash pages in place. loadStateFiles parses into local copies and changes the bridge only once
 * the last file has been accepted.
 */
#include "state_files.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "power_up.h"

namespace sim {
namespace {

namespace fs = std::filesystem;

const char kFlashFile[] = "flash.bin";
const char kParamFile[] = "param.bin";
const char kRegistersFile[] = "registers.txt";
const char kOpalFile[] = "opal.txt";
const char kShadowFile[] = "mbr_shadow.bin";
const char kEfuseFile[] = "efuse.bin";
const char kFirmwareFile[] = "firmware.txt";  // "<rom|flash|golden> <version record in hex>"
// Unit of the page numbers in dirtyFlashPages: page 3 starts at byte 12288.
constexpr size_t kFlashPage = 4096;

// A temporary file beside `path` that no other writer uses: a fresh random
// suffix, created only if it does not exist yet.
std::FILE* createTemporary(const fs::path& path, fs::path* temp) {
  // One generator per thread, so concurrent savers need no lock here.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[24];
    // The suffix takes 5 characters, 16 hex digits and a terminator, 22 of the 24 bytes.
    std::snprintf(suffix, sizeof suffix, ".tmp-%016" PRIx64, uint64_t(random()));
    *temp = path.string() + suffix;
    // An open that fails for another reason, such as a missing folder, is retried like a name
    // collision, so the caller gets null after 16 attempts in both cases.
    if (std::FILE* file = std::fopen(temp->string().c_str(), "wbx")) return file;
  }
  return nullptr;
}

// Writes beside the target and renames over it, so a crash never leaves
// half a file.
bool writeAtomically(const fs::path& path, const std::string& bytes, std::string* error) {
  fs::path temp;
  std::FILE* file = createTemporary(path, &temp);
  if (!file) {
    *error = "cannot create a temporary file beside " + path.string();
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Buffered bytes may reach the disk only in fclose, so a full disk can show up here first. The
  // close stands first in the condition so that it also runs after a short write.
  if (std::fclose(file) != 0 || !written) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    *error = "cannot write " + temp.string();
    return false;
  }
  std::error_code ec;
  // The temporary file lies in the target's own folder, so the rename does not have to cross file
  // systems.
  fs::rename(temp, path, ec);
  if (ec) {
    fs::remove(temp, ec);
    *error = "cannot replace " + path.string() + ": " + ec.message();
    return false;
  }
  return true;
}

// Rewrites the given 4 KiB pages of flash.bin in place; the whole file when
// it is missing or of another size.
bool writeFlashPages(const fs::path& path, const std::vector<uint8_t>& flash,
                     const std::set<uint32_t>& pages, std::string* error) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(path, ec);
  // A missing file sets ec in file_size, and that is tested before is_regular_file reuses ec. The
  // full write covers the whole flash, so the page list does not matter on this path.
  if (ec || size != flash.size() || !fs::is_regular_file(path, ec))
    return writeAtomically(path, std::string(flash.begin(), flash.end()), error);
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  for (const uint32_t page : pages) {
    const size_t offset = size_t(page) * kFlashPage;
    if (offset >= flash.size()) continue;
    file.seekp(std::streamoff(offset));
    // The last page may be short: with 10000 bytes of flash, page 2 starts at 8192 and writes 1808
    // bytes.
    file.write(reinterpret_cast<const char*>(flash.data() + offset),
               std::streamsize(std::min<size_t>(kFlashPage, flash.size() - offset)));
  }
  // Closing flushes and sets the fail state on error, so the one check below covers the open, the
  // seeks, the writes and the close.
  file.close();
  if (!file) {
    *error = "cannot write " + path.string();
    return false;
  }
  return true;
}

// False with *error when the file exists but cannot be read; *found tells
// whether it exists.
bool readWhole(const fs::path& path, std::string* bytes, bool* found, std::string* error) {
  std::error_code ec;
  *found = fs::exists(path, ec);
  // Absence counts as success and leaves *bytes as they were. Callers must test *found before
  // using them, since loadStateFiles passes the same string for two files.
  if (!*found) return true;
  // Only a plain file: a folder made the stream throw, a device file never ends.
  if (!fs::is_regular_file(path, ec)) {
    *error = path.string() + ": not a file";
    return false;
  }
  const uintmax_t size = fs::file_size(path, ec);
  std::ifstream in(path, std::ios::binary);
  // Tested before the resize, because file_size returns the largest uintmax_t on error and that
  // must not become a buffer size.
  if (ec || !in) {
    *error = "cannot read " + path.string();
    return false;
  }
  bytes->resize(static_cast<size_t>(size));
  in.read(bytes->data(), static_cast<std::streamsize>(size));
  // Catches a file that shrank after its size was taken, as well as a read error.
  if (static_cast<uintmax_t>(in.gcount()) != size) {
    *error = "cannot read " + path.string();
    return false;
  }
  return true;
}

// A missing file is accepted and *out stays unchanged, so the caller fills *out beforehand with
// the value to keep. A wrong size is refused before *out is touched.
bool readExactSize(const fs::path& path, size_t size, std::vector<uint8_t>* out, std::string* error) {
  std::string bytes;
  bool found = false;
  if (!readWhole(path, &bytes, &found, error)) return false;
  if (!found) return true;
  if (bytes.size() != size) {
    *error = path.string() + ": size " + std::to_string(bytes.size()) + ", expected " +
             std::to_string(size);
    return false;
  }
  out->assign(bytes.begin(), bytes.end());
  return true;
}

std::string registersText(const std::map<uint32_t, uint32_t>& registers) {
  std::string text;
  char line[32];
  // The map iterates in address order, so equal register contents give equal text.
  // saveChangedStateFiles relies on this when it compares the text with the last one written.
  for (const auto& [address, value] : registers) {
    std::snprintf(line, sizeof line, "0x%08" PRIX32 " 0x%08" PRIX32 "\n", address, value);
    text += line;
  }
  return text;
}

bool parseRegisters(const fs::path& path, const std::string& text,
                    std::map<uint32_t, uint32_t>* out, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    unsigned long long address = 0, value = 0;
    char rest = 0;
    // Exactly two conversions must succeed: the final %c skips whitespace, so a carriage return is
    // harmless, but any other trailing character makes the count 3. The 64-bit variables let a
    // value such as 0x100000000 be seen and refused instead of truncated. If an address appears
    // twice, the later line wins.
    if (std::sscanf(line.c_str(), " %llx %llx %c", &address, &value, &rest) != 2 ||
        address > UINT32_MAX || value > UINT32_MAX) {
      *error = path.string() + ": line " + std::to_string(number) + ": expected \"0xADDRESS 0xVALUE\"";
      return false;
    }
    (*out)[uint32_t(address)] = uint32_t(value);
  }
  return true;
}

// The Opal drive's state and its shadow MBR table (written part only);
// nothing for a bridge without an Opal drive.
bool saveOpalFiles(const OpalDrive& drive, const fs::path& folder, std::string* error) {
  if (!drive.config().present) return true;
  const std::vector<uint8_t>& shadow = drive.state().shadow;
  return writeAtomically(folder / kOpalFile, drive.stateText(), error) &&
         writeAtomically(folder / kShadowFile, std::string(shadow.begin(), shadow.end()), error);
}

// Works on the copy loadStateFiles hands in, so a failure halfway leaves the bridge's own drive
// alone. loadStateText keeps the shadow table the drive already has, and that table also remains
// when there is no shadow file.
bool loadOpalFiles(OpalDrive* drive, const fs::path& folder, std::string* error) {
  if (!drive->config().present) return true;
  std::string text;
  bool found = false;
  if (!readWhole(folder / kOpalFile, &text, &found, error)) return false;
  if (found && !drive->loadStateText(text, error)) {
    *error = (folder / kOpalFile).string() + ": " + *error;
    return false;
  }
  std::string shadow;
  if (!readWhole(folder / kShadowFile, &shadow, &found, error)) return false;
  if (!found) return true;
  // A shorter table is fine because only the written part is saved; the configured size is just
  // the upper limit.
  if (shadow.size() > drive->config().shadowSize) {
    *error = (folder / kShadowFile).string() + ": size " + std::to_string(shadow.size()) +
             ", larger than the MBR table";
    return false;
  }
  drive->state().shadow.assign(shadow.begin(), shadow.end());
  return true;
}

std::string firmwareText(const BootOutcome& booted) {
  std::string text = firmwareName(booted.firmware);
  text += ' ';
  char hex[3];
  for (const uint8_t b : booted.version) {
    // Padding to two digits matters: 0x0A must give "0A", since parseFirmware expects exactly two
    // digits per version byte.
    std::snprintf(hex, sizeof hex, "%02X", b);
    text += hex;
  }
  return text + "\n";
}

bool parseFirmware(const fs::path& path, const std::string& text, BootOutcome* out, std::string* error) {
  std::istringstream in(text);
  std::string name, hex, junk;
  BootOutcome booted;
  // Requires two words and nothing after them. The character check has to precede the loop,
  // because sscanf with %2X would also accept a sign or a "0x" prefix.
  bool ok = static_cast<bool>(in >> name >> hex) && !(in >> junk) &&
            firmwareFromName(name, &booted.firmware) && hex.size() == booted.version.size() * 2 &&
            hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
  for (size_t i = 0; ok && i < booted.version.size(); ++i) {
    unsigned value = 0;
    // Byte i comes from digits 2i and 2i+1, so byte 3 is read from positions 6 and 7.
    ok = std::sscanf(hex.c_str() + 2 * i, "%2X", &value) == 1;
    booted.version[i] = static_cast<uint8_t>(value);
  }
  if (!ok) {
    *error = path.string() + ": expected \"<rom|flash|golden> <40 hex digits>\"";
    return false;
  }
  *out = booted;
  return true;
}

}  // namespace

bool saveStateFiles(const BridgeState& state, const std::string& dir, std::string* error) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    *error = "cannot create " + dir + ": " + ec.message();
    return false;
  }
  const fs::path folder(dir);
  // The chain stops at the first failure, and files written before it have already been replaced.
  return writeAtomically(folder / kFlashFile, std::string(state.flash.begin(), state.flash.end()), error) &&
         writeAtomically(folder / kParamFile,
                         std::string(state.paramWindow.begin(), state.paramWindow.end()), error) &&
         writeAtomically(folder / kRegistersFile, registersText(state.registers), error) &&
         writeAtomically(folder / kEfuseFile,
                         std::string(state.efuse.bytes().begin(), state.efuse.bytes().end()), error) &&
         writeAtomically(folder / kFirmwareFile, firmwareText(state.booted), error) &&
         saveOpalFiles(state.opal, folder, error);
}

bool saveChangedStateFiles(BridgeState& state, const std::string& dir, SavedStateFiles* saved,
                           std::string* error) {
  const fs::path folder(dir);
  // The folder is created only until a first save has succeeded; later calls expect it to exist.
  if (!saved->valid) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
      *error = "cannot create " + dir + ": " + ec.message();
      return false;
    }
  }
  // Each file is written only when its content changed, and remembered only
  // once written, so a failed write is tried again with the next change.
  const auto update = [&](auto& last, const auto& now, const char* file, const std::string& bytes) {
    // Without the valid test, a first save would skip content equal to the record's defaults, such
    // as a shadow version of 0.
    if (saved->valid && last == now) return true;
    if (!writeAtomically(folder / file, bytes, error)) return false;
    last = now;
    return true;
  };
  const std::string registers = registersText(state.registers);
  const std::string firmware = firmwareText(state.booted);
  const std::vector<uint8_t>& efuse = state.efuse.bytes();
  if (!update(saved->param, state.paramWindow, kParamFile,
              std::string(state.paramWindow.begin(), state.paramWindow.end())) ||
      !update(saved->registers, registers, kRegistersFile, registers) ||
      !update(saved->efuse, efuse, kEfuseFile, std::string(efuse.begin(), efuse.end())) ||
      !update(saved->firmware, firmware, kFirmwareFile, firmware))
    return false;
  if (!saved->valid || !state.dirtyFlashPages.empty()) {
    if (!writeFlashPages(folder / kFlashFile, state.flash, state.dirtyFlashPages, error)) return false;
    // Reached only after a successful write, so pages from a failed one stay listed for the next
    // call.
    state.dirtyFlashPages.clear();
  }
  if (state.opal.config().present) {
    const std::string opal = state.opal.stateText();
    if (!update(saved->opal, opal, kOpalFile, opal)) return false;
    const std::vector<uint8_t>& shadow = state.opal.state().shadow;
    // The version number is compared in place of the table, which spares a byte comparison and a
    // second copy in the record.
    if (!update(saved->shadowVersion, state.opal.shadowVersion(), kShadowFile,
                std::string(shadow.begin(), shadow.end())))
      return false;
  }
  // Set last, so a first save that fails partway makes the next call write these files again.
  saved->valid = true;
  return true;
}

bool loadStateFiles(BridgeState& state, const std::string& dir, std::string* error) {
  const fs::path folder(dir);
  // The locals start as copies of the current state, which is how a missing file leaves its part
  // unchanged.
  std::vector<uint8_t> flash = state.flash;
  std::vector<uint8_t> param = state.paramWindow;
  if (!readExactSize(folder / kFlashFile, state.flash.size(), &flash, error)) return false;
  if (!readExactSize(folder / kParamFile, state.paramWindow.size(), &param, error)) return false;

  std::string text;
  bool found = false;
  std::map<uint32_t, uint32_t> registers = state.registers;
  if (!readWhole(folder / kRegistersFile, &text, &found, error)) return false;
  if (found) {
    // A saved register file replaces the whole set; registers it does not list read as 0
    // afterwards.
    registers.clear();
    if (!parseRegisters(folder / kRegistersFile, text, &registers, error)) return false;
  }
  std::vector<uint8_t> efuse = state.efuse.bytes();
  if (!readExactSize(folder / kEfuseFile, efuse.size(), &efuse, error)) return false;
  // Without a saved firmware the bridge starts from what its flash holds.
  std::optional<BootOutcome> booted;
  if (!readWhole(folder / kFirmwareFile, &text, &found, error)) return false;
  if (found) {
    booted.emplace();
    if (!parseFirmware(folder / kFirmwareFile, text, &*booted, error)) return false;
  }
  OpalDrive opal = state.opal;
  if (!loadOpalFiles(&opal, folder, error)) return false;
  // The checks are over, so from here the loaded parts are moved into the bridge together.
  state.flash = std::move(flash);
  state.paramWindow = std::move(param);
  state.registers = std::move(registers);
  state.efuse.bytes() = std::move(efuse);
  state.opal = std::move(opal);
  // startFirmware reads the parameter window, flash and registers from the state, so it must
  // follow the moves above. With a saved firmware it is not called, and the link state register
  // keeps its loaded value.
  if (booted)
    state.booted = *booted;
  else
    startFirmware(state);
  return true;
}

}  // namespace sim
