#include "state_files.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace sim {
namespace {

namespace fs = std::filesystem;

const char kFlashFile[] = "flash.bin";
const char kParamFile[] = "param.bin";
const char kRegistersFile[] = "registers.txt";

// Writes beside the target and renames over it, so a crash never leaves
// half a file.
bool writeAtomically(const fs::path& path, const std::string& bytes, std::string* error) {
  const fs::path temp = path.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (!out) {
      *error = "cannot write " + temp.string();
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) {
    *error = "cannot replace " + path.string() + ": " + ec.message();
    return false;
  }
  return true;
}

// False with *error when the file exists but cannot be read; *found tells
// whether it exists.
bool readWhole(const fs::path& path, std::string* bytes, bool* found, std::string* error) {
  std::error_code ec;
  *found = fs::exists(path, ec);
  if (!*found) return true;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path.string();
    return false;
  }
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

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
    if (std::sscanf(line.c_str(), " %llx %llx %c", &address, &value, &rest) != 2 ||
        address > UINT32_MAX || value > UINT32_MAX) {
      *error = path.string() + ": line " + std::to_string(number) + ": expected \"0xADDRESS 0xVALUE\"";
      return false;
    }
    (*out)[uint32_t(address)] = uint32_t(value);
  }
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
  return writeAtomically(folder / kFlashFile, std::string(state.flash.begin(), state.flash.end()), error) &&
         writeAtomically(folder / kParamFile,
                         std::string(state.paramWindow.begin(), state.paramWindow.end()), error) &&
         writeAtomically(folder / kRegistersFile, registersText(state.registers), error);
}

bool loadStateFiles(BridgeState& state, const std::string& dir, std::string* error) {
  const fs::path folder(dir);
  std::vector<uint8_t> flash = state.flash;
  std::vector<uint8_t> param = state.paramWindow;
  if (!readExactSize(folder / kFlashFile, state.flash.size(), &flash, error)) return false;
  if (!readExactSize(folder / kParamFile, state.paramWindow.size(), &param, error)) return false;

  std::string text;
  bool found = false;
  std::map<uint32_t, uint32_t> registers = state.registers;
  if (!readWhole(folder / kRegistersFile, &text, &found, error)) return false;
  if (found) {
    registers.clear();
    if (!parseRegisters(folder / kRegistersFile, text, &registers, error)) return false;
  }
  state.flash = std::move(flash);
  state.paramWindow = std::move(param);
  state.registers = std::move(registers);
  return true;
}

}  // namespace sim
