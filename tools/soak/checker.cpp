/*
 * Compares the files a simulated device leaves behind with what a run should have programmed, and
 * parses the tool's JSON report. judgeDevice() looks at the device itself and does not consult the
 * report, so the caller can hold the two against each other. Missing or unreadable files count as
 * empty, which turns into a finding where content was expected.
 */
#include "checker.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fstream>
#include <iterator>
#include <sstream>

namespace soak {
namespace {

constexpr size_t kPageOffset = 2048;  // the configuration page inside the 4 KiB window
constexpr size_t kPageSize = 2048;

std::vector<uint8_t> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Every regular file under `root` with its bytes, by relative path.
std::map<std::string, std::vector<uint8_t>> treeOf(const fs::path& root) {
  std::map<std::string, std::vector<uint8_t>> files;
  std::error_code ec;
  // A missing folder gives an empty map and thus equals an empty volume.
  if (!fs::exists(root, ec)) return files;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file(ec)) files[fs::relative(it->path(), root).string()] = readBytes(it->path());
  }
  return files;
}

}  // namespace

// Gathers every mismatch instead of stopping at the first, so `why` gives the whole picture. An
// empty image, preload or mbrImage in the expectations switches its check off; the page check
// always applies.
DeviceFinding judgeDevice(const fs::path& stateDir, int bridgeNumber, const Expected& e) {
  DeviceFinding f;
  const fs::path dir = stateDir / ("bridge" + std::to_string(bridgeNumber));
  std::vector<std::string> wrong;

  std::ifstream registers(dir / "registers.txt");
  for (std::string address, value; registers >> address >> value;)
    if (address == "0xB37000D8") f.trackId = uint32_t(std::stoul(value, nullptr, 16));

  const std::vector<uint8_t> param = readBytes(dir / "param.bin");
  // The window must reach 2048 + 2048 = 4096 bytes, otherwise the copy below would run past its
  // end.
  if (param.size() >= kPageOffset + kPageSize) {
    const std::vector<uint8_t> page(param.begin() + kPageOffset, param.begin() + kPageOffset + kPageSize);
    // The serial is not decoded: it is the key of the expected page that equals the device's page
    // byte for byte, so one differing byte leaves it empty.
    for (const auto& [serial, bytes] : e.pages)
      if (bytes == page) f.serial = serial;
  }
  if (f.serial.empty()) wrong.push_back("configuration page is none of the run's");

  const std::vector<uint8_t> flash = e.image.empty() ? std::vector<uint8_t>() : readBytes(dir / "flash.bin");
  // Flash may be larger than the image; the size test comes first because std::equal reads as many
  // bytes of flash as the image has.
  if (!e.image.empty() && (flash.size() < e.image.size() || !std::equal(e.image.begin(), e.image.end(), flash.begin())))
    wrong.push_back("flash does not hold the image");
  std::ifstream running(dir / "firmware.txt");
  std::string mode;
  running >> mode;
  if (!e.image.empty() && mode != "flash") wrong.push_back("runs " + (mode.empty() ? std::string("nothing known") : mode));

  const fs::path volume = stateDir / "volumes" / ("bridge" + std::to_string(bridgeNumber));
  const auto onVolume = treeOf(volume);
  // Preload takes precedence over format: the tree must match in names and bytes, so a leftover
  // file fails here too.
  if (!e.preload.empty()) {
    if (onVolume != treeOf(e.preload)) wrong.push_back("volume does not hold exactly the preload files");
  } else if (e.format && !onVolume.empty()) {
    wrong.push_back("volume not emptied by the format");
  }
  if (!e.mbrImage.empty()) {
    const std::vector<uint8_t> shadow = readBytes(dir / "mbr_shadow.bin");
    if (shadow.size() < e.mbrImage.size() || !std::equal(e.mbrImage.begin(), e.mbrImage.end(), shadow.begin()))
      wrong.push_back("shadow MBR does not start with the image");
  }
  f.asProgrammed = wrong.empty();
  for (const std::string& w : wrong) f.why += (f.why.empty() ? "" : "; ") + w;
  return f;
}

// Appends one line per entry of "devices"; a field that is absent becomes an empty string. Returns
// false when the text is not a JSON object, such as the cut-off output of a killed run.
bool readReport(const std::string& text, std::vector<ReportLine>* lines) {
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text));
  if (!doc.isObject()) return false;
  for (const QJsonValue& v : doc.object().value("devices").toArray()) {
    const QJsonObject o = v.toObject();
    lines->push_back({o["device"].toString().toStdString(), o["result"].toString().toStdString(),
                      o["serial"].toString().toStdString(), o["step"].toString().toStdString(),
                      o["reason"].toString().toStdString(), o["warning"].toString().toStdString()});
  }
  return true;
}

}  // namespace soak
