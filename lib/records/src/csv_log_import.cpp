/*
 * Imports a folder of production logs, CSV files with one header line and one line of values, as
 * finished runs of one device each. importCsvLog takes the files in sorted order, has each parsed
 * into a device record, and saves a run and then the device under ids made from the file's
 * content. A file that does not parse is listed as skipped and the import goes on; a folder or
 * database error ends it.
 */
#include "records/csv_log_import.h"

#include <openssl/evp.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace records {
namespace {

namespace fs = std::filesystem;

// One CSV line: fields split on commas, "..." quoting with "" inside.
bool splitCsv(const std::string& line, std::vector<std::string>* fields) {
  // Starting with one empty field gives back() something to add to, and an empty line one empty
  // field. The line a,"b,""c""" gives a and b,"c".
  fields->assign(1, std::string());
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') fields->back() += '"', ++i;
      else if (c == '"') quoted = false;
      else fields->back() += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields->emplace_back();
    } else if (c != '\r') {
      fields->back() += c;
    }
  }
  // A quote still open at the end fails the line: a quoted field cannot run on into the next one.
  return !quoted;
}

// "M/d/yyyy": local midnight of that day, in ms.
bool parseDate(const std::string& text, int64_t* ms) {
  int month = 0, day = 0, year = 0;
  char a = 0, b = 0;
  std::istringstream in(text);
  if (!(in >> month >> a >> day >> b >> year) || a != '/' || b != '/' || month < 1 || month > 12 || day < 1 ||
      day > 31 || year < 1970) {
    return false;
  }
  struct tm t = {};
  // 3/7/2024 becomes year 124, month 2, day 7; tm_isdst -1 leaves it to mktime whether summer time
  // holds on that day.
  t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day, t.tm_isdst = -1;
  *ms = int64_t(std::mktime(&t)) * 1000;
  return true;
}

// The first 16 bytes of the SHA-256, as 32 lower-case hex digits.
std::string digestOf(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < 16 && i < size; ++i) out += hex[digest[i] >> 4], out += hex[digest[i] & 15];
  return out;
}

// The step a result column stands for, by its header.
const std::pair<const char*, const char*> kResultColumns[] = {
    {"FW Update Result", "firmware update"}, {"PG Result", "configuration page"},
    {"Burn CDROM Result", "CD-ROM image"},   {"Disk Format Result", "disk format"},
    {"Preload Result", "preload files"},     {"Write MBR Result", "disk image (MBR)"}};

// The device record a log file holds; empty *why when it holds one.
void readLog(const std::string& content, DeviceRecord* d, int* badLine, std::string* why) {
  std::istringstream in(content);
  std::string header, values;
  std::vector<std::string> heads, fields;
  *badLine = 1;
  if (!std::getline(in, header) || !splitCsv(header, &heads) || heads.size() < 3) {
    *why = "no header line of a production log";
    return;
  }
  *badLine = 2;
  if (!std::getline(in, values) || !splitCsv(values, &fields)) {
    *why = "no line of values";
    return;
  }
  // field() below uses a header's position as the index into the values, so both lists must be
  // equally long.
  if (fields.size() != heads.size()) {
    *why = std::to_string(fields.size()) + " values under " + std::to_string(heads.size()) + " headers";
    return;
  }
  // A column the log lacks reads as empty, just like an empty value.
  auto field = [&](const std::string& name) {
    const auto at = std::find(heads.begin(), heads.end(), name);
    return at == heads.end() ? std::string() : fields[size_t(at - heads.begin())];
  };
  if (!parseDate(field("Date"), &d->endedMs)) {
    *why = "Date '" + field("Date") + "' is not M/d/yyyy";
    return;
  }
  d->startedMs = d->endedMs;
  d->displayName = field("Product");
  // With no IC id or track id set, this is what unitKey goes by; when it is empty too, the record
  // is a unit of its own.
  d->serial = field("Serial Number");
  d->fwBefore = field("Read Device FW Version");
  d->fwAfter = field("MP Write FW Version") == "0" ? std::string() : field("MP Write FW Version");
  d->pass = true;
  for (const auto& [column, step] : kResultColumns) {
    const std::string result = field(column);
    if (result.empty()) continue;
    if (result != "Pass" && result != "Fail") {
      *why = std::string(column) + " '" + result + "' is neither Pass nor Fail";
      return;
    }
    // The first Fail in the order of kResultColumns names the failed step; later columns are still
    // checked for unknown values.
    if (result == "Fail" && d->pass) {
      d->pass = false;
      d->failedStep = step;
      d->reason = "imported from the CSV log: " + std::string(column) + " Fail";
    }
  }
  why->clear();
}

}  // namespace

bool importCsvLog(const std::string& folder, const std::string& station, RecordStore& store,
                  CsvImportResult* result, std::string* error) {
  *result = CsvImportResult();
  std::error_code ec;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".csv") files.push_back(entry.path());
  }
  if (ec) {
    *error = folder + ": " + ec.message();
    return false;
  }
  // Directory order is not defined, and saveDevice numbers a unit's attempts in the order they
  // arrive.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    DeviceRecord d;
    int line = 0;
    std::string why;
    readLog(text.str(), &d, &line, &why);
    if (!why.empty()) {
      result->skipped.push_back(file.string() + " line " + std::to_string(line) + ": " + why + "; skipped");
      continue;
    }
    // The file's content names its records: importing it again adds nothing.
    const std::string key = digestOf(text.str());
    RunRecord run;
    run.id = "csv-" + key;
    run.station = station;
    run.operatorAccount = "imported";
    run.startedMs = run.endedMs = d.endedMs;
    run.mode = "imported";
    run.inputs.push_back({"csv log", file.string(), ""});
    d.id = "csv-device-" + key;
    d.runId = run.id;
    d.station = station;
    // A run already stored is left alone, so an import that broke off between run and device is
    // completed by the next one.
    if (!store.saveRun(run, error)) return false;
    const int before = result->imported;
    DeviceRecord saved = d;
    if (!store.saveDevice(&saved, error)) return false;
    // saveDevice keeps a record it holds already and leaves attempt at 0.
    if (saved.attempt == 0) ++result->alreadyThere;
    else result->imported = before + 1;
  }
  return true;
}

}  // namespace records
