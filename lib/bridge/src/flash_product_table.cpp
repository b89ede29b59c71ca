#include "bridge/flash_product_table.h"

#include "bridge/log.h"

namespace Flash {
namespace {

const uint8_t kCommonManufacturers[] = {0xC2, 0x20, 0x01, 0x1F, 0xC8, 0x1C, 0x9D,
                                        0x37, 0xF8, 0xEF, 0x85, 0xA1, 0x68, 0x5E};

// Memory type × 256 + capacity code as four lowercase hexadecimal digits.
std::string lookupKey(const uint8_t* id) {
  static const char kDigits[] = "0123456789abcdef";
  const uint8_t type = id[1];
  const uint8_t capacity = id[0];
  return {kDigits[type >> 4], kDigits[type & 0xF], kDigits[capacity >> 4], kDigits[capacity & 0xF]};
}

}  // namespace

FLASH_PRODUCT_TABLE::FLASH_PRODUCT_TABLE() {
  // Manufacturer 0x01 counts capacity differently for its memory type 0x02
  // parts (0x15 is 4 MiB, 0x16 is 8 MiB). Its two rows are checked before the
  // common ones, which would otherwise take those keys for half the size and
  // leave the rows unreachable.
  add(0x01, {"(0215)"}, 4096);
  add(0x01, {"(0216)"}, 8192);

  // 2^code bytes for capacity codes 0x10 to 0x19; 0x20 stands for 64 MiB.
  const struct {
    const char* pattern;
    int32_t sizeKB;
  } common[] = {{".{2}(10)", 64},   {".{2}(11)", 128},  {".{2}(12)", 256},   {".{2}(13)", 512},
                {".{2}(14)", 1024}, {".{2}(15)", 2048}, {".{2}(16)", 4096},  {".{2}(17)", 8192},
                {".{2}(18)", 16384}, {".{2}(19)", 32768}, {".{2}(20)", 65536}};
  for (const auto& c : common)
    for (uint8_t m : kCommonManufacturers) add(m, {c.pattern}, c.sizeKB);

  add(0xBF, {"(48).{2}"}, 64);
  add(0xBF, {"(49).{2}"}, 128);
  add(0xBF, {"(2612)", "(258C)", "(43).{2}"}, 256);
  add(0xBF, {"(258E)", ".{2}(14)"}, 512);
  add(0xBF, {".{2}(18)", ".{2}(8E)", "(5B).{2}", "(5A).{2}"}, 1024);
  add(0xBF, {".{2}(41)"}, 2048);
  add(0xBF, {".{2}(42)"}, 4096);
  add(0xBF, {".{2}(43)"}, 8192);
  add(0x1F, {"(2300)"}, 256);
  add(0x1F, {"(2400)"}, 512);
  add(0x1F, {"(2500)"}, 1024);
  add(0x1F, {"(2600)"}, 2048);
  add(0x1F, {"(2700)", "(8701)"}, 4096);
  add(0x1F, {"(2800)", "(8801)"}, 8192);
  add(0x1F, {"(2900)", "(8901)"}, 16384);
}

void FLASH_PRODUCT_TABLE::add(uint8_t manufacturer, std::initializer_list<const char*> patterns,
                              int32_t sizeKB) {
  Row row{manufacturer, {}, sizeKB};
  for (const char* p : patterns) {
    std::regex re;
    re.imbue(std::locale::classic());
    re.assign(p, std::regex::ECMAScript | std::regex::icase);
    row.patterns.push_back(std::move(re));
  }
  rows_.push_back(std::move(row));
}

int32_t FLASH_PRODUCT_TABLE::get_flash_size_kB(const uint8_t* id, size_t length) const {
  int32_t size = 0;
  if (id && length >= 4) {
    const std::string key = lookupKey(id);
    for (const Row& row : rows_) {
      if (row.manufacturer != id[2]) continue;
      bool applies = false;
      for (const std::regex& re : row.patterns) applies = applies || std::regex_match(key, re);
      if (applies) {
        size = row.sizeKB;
        break;
      }
    }
  }
  BL_LOG(LOG_DEBUG, "%d", size);
  return size;
}

}  // namespace Flash
