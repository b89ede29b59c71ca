// `image info` and `image pack`: inspecting and building firmware image files.
#include <cstdio>
#include <ctime>
#include <ostream>
#include <sstream>

#include "args.h"
#include "bridge/fw_image_builder.h"
#include "bridge/fw_image_check.h"
#include "bridge/fw_image_info.h"
#include "bridge/fw_version_text.h"
#include "command.h"
#include "hex_dump.h"
#include "file_io.h"
#include "json_text.h"

namespace cli {
namespace {

namespace fw = protocol::fwimage;

// Both report formats and the summary of image pack take the name from here, so a magic reads the
// same everywhere. A value outside the three known ones is still reported, as "unknown".
const char* magicName(uint32_t magic) {
  if (magic == fw::kMagicNormal) return "normal";
  if (magic == fw::kMagicGolden) return "golden";
  if (magic == fw::kMagicRomRequest) return "rom-request";
  return "unknown";
}

// The separator depends on whether text already holds something, so {3, 5} becomes "3, 5" without
// a trailing comma. std::to_string prints the uint8_t as a number, where a stream would print a
// character.
std::string seriesList(const std::vector<uint8_t>& series) {
  if (series.empty()) return "none";
  std::string text;
  for (uint8_t s : series) text += (text.empty() ? "" : ", ") + std::to_string(s);
  return text;
}

// Length 0 alone marks a region as absent, whatever its two offsets hold. A region with src 0x800,
// flash 0 and length 0x1000 reads "file 0x00000800 -> flash 0x00000000, length 0x00001000".
std::string regionText(const ImageRegion& r) {
  if (r.len == 0) return "absent";
  return "file " + hex32(r.src) + " -> flash " + hex32(r.flash) + ", length " + hex32(r.len);
}

// The int() around the chip code makes the stream print a number even for a one-byte type.
void printInfoText(std::ostream& out, const FwImageInfo& info) {
  const FwSignature& s = info.sig;
  const FwVersionRecord v = s.version();
  out << "magic:        " << hex32(s.magic()) << " (" << magicName(s.magic()) << "), kind "
      << s.kind() << "\n"
      << "chip code:    " << int(s.chip_code()) << "\n"
      << "normal image for series: " << seriesList(info.normalSeries) << "\n"
      << "golden image for series: " << seriesList(info.goldenSeries) << "\n"
      << "crc:          " << (info.crcOk ? "ok" : "FAILED") << " (stored " << hex32(s.crc32())
      << ", computed " << hex32(info.crcComputed) << " over " << info.crcBytesRead << " of "
      << s.crc_length() << " bytes from " << hex32(s.crc_offset()) << ")\n"
      << "region A:     " << regionText(s.region_a()) << "\n"
      << "region B:     " << regionText(s.region_b()) << "\n";
  // The line appears only when there is a problem, whereas the JSON form always has the key, with
  // an empty string when there is none.
  if (!info.layoutProblem.empty()) out << "layout:       " << info.layoutProblem << "\n";
  out << "version:      " << fwVersionText(v) << "\n"
      << "build date:   " << fwBuildDateText(v.build_date) << "\n"
      << "boot target:  " << bootModeName(fwsig_boot_target(s)) << "\n"
      << "flash end:    " << hex32(static_cast<uint32_t>(fwsig_flash_end(s))) << "\n"
      << "file size:    " << info.fileSize << "\n";
}

// An empty list stays an empty array here, not the word "none" of the text form.
JsonArray seriesJson(const std::vector<uint8_t>& series) {
  JsonArray a;
  for (uint8_t s : series) a.add(int64_t{s});
  return a;
}

// All three numbers are written even for an absent region, so a reader of the JSON has to test
// length for 0.
JsonObject regionJson(const ImageRegion& r) {
  JsonObject o;
  o.add("src", int64_t{r.src}).add("flash", int64_t{r.flash}).add("length", int64_t{r.len});
  return o;
}

// The int64_t{} around the numbers picks the integer overload of add: a bare uint32_t would
// convert equally well to int64_t, double or bool and not compile. The braces also reject a type
// that could lose values.
void printInfoJson(std::ostream& out, const FwImageInfo& info) {
  const FwSignature& s = info.sig;
  const FwVersionRecord v = s.version();
  JsonObject o;
  o.add("magic", int64_t{s.magic()})
      .add("magic_name", magicName(s.magic()))
      .add("kind", int64_t{s.kind()})
      .add("chip_code", int64_t{s.chip_code()})
      .add("normal_series", seriesJson(info.normalSeries))
      .add("golden_series", seriesJson(info.goldenSeries))
      .add("crc_ok", info.crcOk)
      .add("crc_stored", int64_t{s.crc32()})
      .add("crc_computed", int64_t{info.crcComputed})
      .add("crc_offset", int64_t{s.crc_offset()})
      .add("crc_length", int64_t{s.crc_length()})
      .add("crc_bytes_read", int64_t{info.crcBytesRead})
      .add("region_a", regionJson(s.region_a()))
      .add("region_b", regionJson(s.region_b()))
      .add("layout_problem", info.layoutProblem)
      .add("fw_version", fwVersionText(v))
      .add("fw_build_date", fwBuildDateText(v.build_date))
      .add("boot_target", bootModeName(fwsig_boot_target(s)))
      .add("flash_end", fwsig_flash_end(s))
      .add("file_size", info.fileSize);
  out << o.text() << "\n";
}

// Wrong arguments end in ctx.usage, an image that cannot be inspected in ctx.fail before any
// report is printed. After that the report goes out first and the verdict follows, so a failing
// image still leaves complete text or JSON on the output stream.
int runImageInfo(CliContext& ctx) {
  ParsedArgs args;
  std::string error;
  if (!parseArgs(ctx.args(), {}, {"--json"}, &args, &error)) return ctx.usage(error);
  if (args.positional.size() != 1) return ctx.usage("image info takes one FILE");
  const std::string& path = args.positional[0];
  const FwImageInfo info = inspectFwImage(path);
  if (!info.error.empty()) return ctx.fail(path + ": " + info.error);
  if (args.has("--json"))
    printInfoJson(ctx.out(), info);
  else
    printInfoText(ctx.out(), info);
  // The whole picture is shown; a script still learns the image is unusable.
  if (!info.crcOk) return ctx.fail(path + ": CRC check failed");
  // Tested after the CRC, so an image with both problems fails with the CRC message; the report
  // above has already shown both.
  if (!info.layoutProblem.empty()) return ctx.fail(path + ": " + info.layoutProblem);
  return kExitOk;
}

const CommandRegistrar kImageInfo{{"image info", "FILE [--json]",
                                   "Shows a firmware image's kind, chip fit, CRC check, regions, "
                                   "version, boot target and flash end; exit 1 when its CRC "
                                   "check fails or its regions do not fit the file.",
                                   CommandNeeds::Nothing, runImageInfo}};

// --- image pack ---------------------------------------------------------

// "A:B:C" as numbers (decimal or 0x-hex).
bool parseTriple(const std::string& text, size_t count, const std::string& what,
                 std::vector<uint32_t>* values, std::string* error) {
  // The number of parts comes from count: 3 for the regions, 2 for the CRC range. "0x800:0:0x1000"
  // with count 3 gives {2048, 0, 4096}. The vector is cleared first because the caller reuses one
  // for several options, and its content counts only when the result is true.
  std::stringstream in(text);
  std::string part;
  values->clear();
  while (std::getline(in, part, ':')) {
    uint64_t v = 0;
    // The limit of 0xFFFFFFFF is what makes the cast to uint32_t below lossless.
    if (!parseNumber(part, 0xFFFFFFFFu, what, &v, error)) return false;
    values->push_back(static_cast<uint32_t>(v));
  }
  // Empty text yields no parts at all and is refused here, as are too few or too many numbers.
  if (values->size() != count) {
    *error = what + ": expected " + std::to_string(count) + " numbers separated by ':', got '" +
             text + "'";
    return false;
  }
  return true;
}

// "1.2.3" sets major 1, minor 2 and patch 3. The record is written only after every check has
// passed, and its build_date is left alone, so --version and --date can be given in either
// combination.
bool parseVersion(const std::string& text, FwVersionRecord* v, std::string* error) {
  std::stringstream in(text);
  std::string part;
  std::vector<uint32_t> numbers;
  while (std::getline(in, part, '.')) {
    uint64_t n = 0;
    // The digit test comes before parseNumber because that also takes 0x-hex, which has no place
    // in a version. An empty part, as in "1..3", is refused too. The message from parseNumber is
    // replaced by one that shows the whole version.
    if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos ||
        !parseNumber(part, 0xFFFFFFFFu, "--version", &n, error)) {
      *error = "--version: expected M.m.p, got '" + text + "'";
      return false;
    }
    numbers.push_back(static_cast<uint32_t>(n));
  }
  if (numbers.size() != 3) {
    *error = "--version: expected M.m.p, got '" + text + "'";
    return false;
  }
  v->major = numbers[0];
  v->minor = numbers[1];
  v->patch = numbers[2];
  return true;
}

bool parseDate(const std::string& text, uint32_t* date, std::string* error) {
  // Eight digits are at most 99999999, which fits uint32_t, and the digit test keeps std::stoul
  // from throwing. The date is kept as one decimal number: "20240305" becomes 20240305.
  if (text.size() != 8 || text.find_first_not_of("0123456789") != std::string::npos) {
    *error = "--date: expected YYYYMMDD, got '" + text + "'";
    return false;
  }
  *date = static_cast<uint32_t>(std::stoul(text));
  return true;
}

// Uses UTC, so the time zone of the machine does not change the date put into an image.
uint32_t today() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  // tm_year counts from 1900 and tm_mon from 0: for 5 March 2024 this is (124 + 1900) * 10000 + (2
  // + 1) * 100 + 5 = 20240305.
  return static_cast<uint32_t>((utc.tm_year + 1900) * 10000 + (utc.tm_mon + 1) * 100 + utc.tm_mday);
}

// Only two magics can be given by name; every other value, the ROM request one included, has to be
// given as a number. Values that magicName does not know are accepted too.
bool parseMagic(const std::string& text, uint32_t* magic, std::string* error) {
  if (text == "normal") *magic = fw::kMagicNormal;
  else if (text == "golden") *magic = fw::kMagicGolden;
  else {
    uint64_t v = 0;
    if (!parseNumber(text, 0xFFFFFFFFu, "--magic", &v, error)) return false;
    *magic = static_cast<uint32_t>(v);
  }
  return true;
}

// Every option is parsed before the payload is read, and the image is built in memory before it is
// written, so a bad option or an unreadable payload leaves an existing output file untouched.
int runImagePack(CliContext& ctx) {
  ParsedArgs args;
  std::string error;
  if (!parseArgs(ctx.args(),
                 {"--out", "--payload", "--magic", "--kind", "--chip-code", "--version", "--date",
                  "--region-a", "--region-b", "--crc-range"},
                 {}, &args, &error))
    return ctx.usage(error);
  if (!args.positional.empty()) return ctx.usage("image pack takes no positional arguments");
  if (!args.has("--out") || !args.has("--payload"))
    return ctx.usage("image pack needs --out FILE and --payload FILE");

  // The recipe starts with its own defaults and each option replaces only its part; the date is
  // the one default set here.
  FwImageRecipe recipe;
  recipe.buildDate = today();
  uint64_t n = 0;
  std::vector<uint32_t> t;
  if (args.has("--magic") && !parseMagic(args.option("--magic"), &recipe.magic, &error))
    return ctx.usage(error);
  if (args.has("--kind")) {
    if (!parseNumber(args.option("--kind"), 0xFFFFFFFFu, "--kind", &n, &error)) return ctx.usage(error);
    recipe.kind = static_cast<uint32_t>(n);
  }
  if (args.has("--chip-code")) {
    // The limit of 0xFF guards the cast below: 256 is refused instead of turning into chip code 0.
    if (!parseNumber(args.option("--chip-code"), 0xFF, "--chip-code", &n, &error)) return ctx.usage(error);
    recipe.chipCode = static_cast<uint8_t>(n);
  }
  // Seeded from the recipe, so that copying it back below changes nothing for an option that was
  // not given. The summary at the end prints the version from this same record.
  FwVersionRecord version{recipe.major, recipe.minor, recipe.patch, 0, recipe.buildDate};
  if (args.has("--version") && !parseVersion(args.option("--version"), &version, &error))
    return ctx.usage(error);
  if (args.has("--date") && !parseDate(args.option("--date"), &version.build_date, &error))
    return ctx.usage(error);
  recipe.major = version.major;
  recipe.minor = version.minor;
  recipe.patch = version.patch;
  recipe.buildDate = version.build_date;
  if (args.has("--region-a")) {
    // On success t holds exactly three numbers, which the indexing below relies on.
    // "0x800:0x10000:0x4000" means 16384 bytes from file offset 2048 to flash address 65536.
    if (!parseTriple(args.option("--region-a"), 3, "--region-a", &t, &error)) return ctx.usage(error);
    recipe.regionA = ImageRegion{t[0], t[1], t[2]};
  }
  if (args.has("--region-b")) {
    if (!parseTriple(args.option("--region-b"), 3, "--region-b", &t, &error)) return ctx.usage(error);
    recipe.regionB = ImageRegion{t[0], t[1], t[2]};
  }
  if (args.has("--crc-range")) {
    if (!parseTriple(args.option("--crc-range"), 2, "--crc-range", &t, &error)) return ctx.usage(error);
    recipe.crcRange = std::make_pair(t[0], t[1]);
  }

  std::vector<uint8_t> payload;
  const std::string payloadPath = args.option("--payload");
  // From here on the command line is accepted, so problems are reported with ctx.fail rather than
  // ctx.usage.
  if (!readWholeFile(payloadPath, &payload, &error)) return ctx.fail(error);
  // The signature block and the payload together must have a size that fits 32 bits, as image
  // offsets and lengths do. With the 2048-byte block that leaves 4294965247 bytes for the payload.
  if (payload.size() > 0xFFFFFFFFu - fw::kSignatureSize)
    return ctx.fail(payloadPath + ": the payload is too large for an image");
  const std::vector<uint8_t> image = buildFwImage(recipe, payload);
  const std::string out = args.option("--out");
  if (!writeWholeFile(out, image.data(), image.size(), &error)) return ctx.fail(error);

  // A layout the writer will refuse is allowed (tests build such images on
  // purpose) but said out loud.
  FwSignature sig;
  // The block is taken back from the finished image, so the checks and the printed CRC reflect
  // what was written, not what the recipe asked for.
  std::copy(image.begin(), image.begin() + fw::kSignatureSize, sig.bytes.begin());
  const std::string problem = fwImageLayoutProblem(sig, static_cast<int64_t>(image.size()));
  if (!problem.empty()) ctx.err() << "warning: " << out << ": " << problem << "\n";
  // Added in 64 bits because two 32-bit values can wrap: 0xFFFFFFFF + 1 would become 0 and pass.
  // Like the warning above, this one does not change the exit code.
  if (uint64_t{sig.crc_offset()} + sig.crc_length() > image.size())
    ctx.err() << "warning: " << out << ": the CRC range reaches beyond the file\n";
  ctx.out() << out << ": " << image.size() << " bytes, " << magicName(recipe.magic) << " image, chip code "
            << int(recipe.chipCode) << ", version " << fwVersionText(version) << ", crc "
            << hex32(sig.crc32()) << "\n";
  return kExitOk;
}

// Apart from the date, the defaults named in this help come from FwImageRecipe and buildFwImage,
// so a change there needs a change here.
const CommandRegistrar kImagePack{
    {"image pack",
     "--out FILE --payload FILE [--magic normal|golden|0xHEX] [--kind N] [--chip-code N] "
     "[--version M.m.p] [--date YYYYMMDD] [--region-a SRC:FLASH:LEN] [--region-b SRC:FLASH:LEN] "
     "[--crc-range OFFSET:LEN]",
     "Builds a firmware image: a 2048-byte signature block, then the payload. Defaults: magic "
     "normal, kind 0, chip code 3, version 1.0.0, date today (UTC), region A = the whole file "
     "from offset 0 written at flash 0, no region B, CRC over everything after the block; the "
     "CRC is always computed. Regions may start above offset 0 (e.g. region B at 0x800, right "
     "after the block, region A above it): the bytes before the lowest region are never "
     "written to flash.",
     CommandNeeds::Nothing, runImagePack}};

}  // namespace
}  // namespace cli
