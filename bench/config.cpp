// Configuration page speed: reading a .cfg with all 49 keys and encoding its
// page, and decoding such a page as a device query does. One iteration is
// one page, so the time column reads in microseconds per page.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "bridge/pg_key_table.h"
#include "bridge/pg_p.h"
#include "bridge/pg_text_forms.h"

namespace {

constexpr uint32_t kPageSize = 2048;

// One line per key with a value at its largest size.
std::string allKeysCfg() {
  std::string cfg;
  for (const PGKeyDef& def : pgKeyTable()) {
    cfg += "; sets " + def.key + "\n" + def.key + " = ";
    if (def.type == PG_COUNTED_BYTES) {
      // A count byte, then as many entries as fit.
      const uint32_t entry = def.tag == kPgTagU2Phy ? 2 : 3;
      const uint8_t entries = static_cast<uint8_t>((def.size - 1) / entry);
      cfg += pgHexText(&entries, 1);
      for (uint32_t i = 0; i < entries * entry; ++i) cfg += "a5 ";
    } else if (def.type == PG_FIXED_BYTES) {
      for (uint32_t i = 0; i < def.size; ++i) cfg += "a5 ";
    } else if (def.type == PG_NUMBER) {
      cfg += "-1";  // all ones, whatever the size
    } else if (def.tag == kPgTagSerial) {
      // The serial fills its field whole (a longer one is refused).
      cfg += "\"" + std::string(def.size / 2 - 4, 'S') + "+0x0001\"";
    } else {
      cfg += "\"" + std::string(def.size, 'S') + "\"";
    }
    cfg += "\n";
  }
  return cfg;
}

class AllKeysFile {
 public:
  AllKeysFile()
      : path_((std::filesystem::temp_directory_path() /
               ("batchline-bench-config-" + std::to_string(getpid()) + ".cfg"))
                  .string()) {
    std::ofstream(path_) << allKeysCfg();
  }
  ~AllKeysFile() { std::filesystem::remove(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void setPerPage(benchmark::State& state) {
  state.counters["pages_per_s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ReadAndEncodeAllKeys(benchmark::State& state) {
  AllKeysFile file;
  std::vector<uint8_t> page(kPageSize);
  for (auto _ : state) {
    PG_p book;
    if (book.PGParam_Encode_Buf(file.path(), page.data(), kPageSize, 1, 30, 12) != 0) {
      state.SkipWithError("encoding failed");
      break;
    }
    benchmark::DoNotOptimize(page.data());
  }
  setPerPage(state);
}
BENCHMARK(BM_ReadAndEncodeAllKeys)->Unit(benchmark::kMicrosecond);

void BM_DecodeAllKeysPage(benchmark::State& state) {
  AllKeysFile file;
  std::vector<uint8_t> page(kPageSize);
  PG_p book;
  if (book.PGParam_Encode_Buf(file.path(), page.data(), kPageSize, 1, 30, 12) != 0) {
    state.SkipWithError("encoding failed");
    return;
  }
  for (auto _ : state) {
    if (book.PGParam_Decode_Buf(page.data(), kPageSize, 1, 30, 12) != 0) {
      state.SkipWithError("decoding failed");
      break;
    }
    benchmark::DoNotOptimize(book.decodedBook().data());
  }
  setPerPage(state);
}
BENCHMARK(BM_DecodeAllKeysPage)->Unit(benchmark::kMicrosecond);

}  // namespace
