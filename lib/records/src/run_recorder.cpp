/*
 * Records a run in a primary store and moves to a local one when the primary's connection is lost.
 * `down_` marks that switch; nothing here clears it, so a run does not move back. startRun must
 * come first, because the run it keeps in `run_` gives later devices their id and station, and is
 * saved locally if the switch comes mid-run. One mutex guards this state, since the calls share
 * the stores.
 */
#include "records/run_recorder.h"

#include <sys/stat.h>
#include <unistd.h>

namespace records {
namespace {

// Opening a store creates a missing SQLite file, so callers ask here first. Anything but an
// absolute path or a "sqlite:" URL counts as absent.
bool fileExists(const std::string& sqliteUrl) {
  struct stat info;
  if (sqliteUrl.rfind("/", 0) == 0) return ::stat(sqliteUrl.c_str(), &info) == 0;
  return sqliteUrl.rfind("sqlite:", 0) == 0 && ::stat(sqliteUrl.c_str() + 7, &info) == 0;
}

}  // namespace

RunRecorder::RunRecorder(std::unique_ptr<RecordStore> primary, std::string localUrl)
    : primary_(std::move(primary)), localUrl_(std::move(localUrl)) {
  down_ = !primary_;
}

std::shared_ptr<RunRecorder> RunRecorder::open(const std::string& url, const std::string& localUrl,
                                               std::string* error, std::string* warning) {
  OpenFailure failure;
  std::unique_ptr<RecordStore> primary = RecordStore::open(url, error, &failure);
  // Only an unreachable server may fall back. A url equal to localUrl has no second store to fall
  // back to.
  if (!primary && (failure != OpenFailure::Unreachable || url == localUrl)) return nullptr;
  std::shared_ptr<RunRecorder> recorder(new RunRecorder(std::move(primary), localUrl));
  if (!recorder->primary_) {
    // Kept because *error is cleared below; drawSerial and recordDevice quote it later.
    recorder->unreachable_ = *error;
    *warning = *error + "; this run records into " + localUrl + " until `records sync` sends them on";
    error->clear();
    if (!recorder->local(warning)) return nullptr;
    return recorder;
  }
  // Records kept at the station while the server was away go now.
  if (url != localUrl && fileExists(localUrl)) {
    int sent = 0;
    std::string why;
    // A failed sync is only a warning, as the primary itself is open.
    if (!syncRecords(url, localUrl, &sent, &why)) *warning = why;
  }
  return recorder;
}

RecordStore* RunRecorder::local(std::string* warning) {
  // Opened at first need and then kept; after a failure the next call tries again.
  if (!local_) {
    std::string why;
    local_ = RecordStore::open(localUrl_, &why);
    if (!local_) *warning = why;
  }
  return local_.get();
}

std::string RunRecorder::name() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !down_ ? primary_->name() : local_ ? local_->name() : localUrl_;
}

std::string RunRecorder::startRun(const RunRecord& run) {
  std::lock_guard<std::mutex> lock(mutex_);
  run_ = run;
  std::string warning;
  if (!down_ && primary_->saveRun(run, &warning)) return {};
  // A refused save on a live connection is reported without switching stores.
  if (!down_ && !primary_->lost()) return warning;
  down_ = true;
  RecordStore* store = local(&warning);
  if (!store) return warning;
  runInLocal_ = store->saveRun(run, &warning);
  return runInLocal_ ? std::string() : warning;
}

std::string RunRecorder::recordDevice(DeviceRecord device) {
  std::lock_guard<std::mutex> lock(mutex_);
  device.runId = run_.id;
  device.station = run_.station;
  std::string warning;
  if (!down_) {
    if (primary_->saveDevice(&device, &warning)) return {};
    if (!primary_->lost()) return warning;
    down_ = true;
  }
  // The line's server has gone: the station keeps the record for later.
  std::string why;
  RecordStore* store = local(&why);
  if (!store) return warning.empty() ? why : warning + "; " + why;
  // When the server goes mid-run, startRun saved the run only there, so it is saved locally before
  // its first device.
  if (!runInLocal_) runInLocal_ = store->saveRun(run_, &why);
  // Even success returns text here, so a non-empty result does not mean that the record is lost.
  if (runInLocal_ && store->saveDevice(&device, &why) && store->markUnsent(device.id, &why)) {
    return "record kept in " + store->name() + " until `records sync` sends it (" +
           (warning.empty() ? unreachable_ : warning) + ")";
  }
  return why;
}

std::string RunRecorder::finishRun(int64_t endedMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  run_.endedMs = endedMs;
  std::string warning;
  if (!down_ && primary_->finishRun(run_.id, endedMs, &warning)) return {};
  // `runInLocal_` is set only by a save through `local_`, so the pointer is valid here.
  if (runInLocal_ && local_->finishRun(run_.id, endedMs, &warning)) return {};
  return warning;
}

bool RunRecorder::drawSerial(const std::string& rangeKey, int64_t first, int64_t* value, std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Serial numbers have no local fallback: a local counter would not know which numbers the server
  // has given out.
  if (!primary_) {
    *error = unreachable_ + "; no serial number drawn";
    return false;
  }
  if (primary_->drawSerial(rangeKey, first, value, error)) return true;
  // A loss noticed here also sends later records to the local store.
  if (primary_->lost()) down_ = true;
  return false;
}

RecordsTarget recordsTarget(const std::string& option, const std::string& setting) {
  RecordsTarget target;
  target.url = !option.empty() ? option : setting;
  target.chosen = !target.url.empty();
  if (!target.chosen) target.url = kLocalRecords;
  const bool sqlite = target.url.rfind("sqlite:", 0) == 0 || target.url.rfind("/", 0) == 0;
  // A SQLite target is its own local store, so "/data/r.db" fills both fields and
  // RunRecorder::open neither falls back nor syncs. A server URL gets kLocalRecords beside it.
  target.localUrl = sqlite ? target.url : kLocalRecords;
  return target;
}

std::shared_ptr<RunRecorder> openForRun(const RecordsTarget& target, bool required, std::string* error,
                                        std::string* warning) {
  error->clear();
  warning->clear();
  std::string why;
  std::shared_ptr<RunRecorder> recorder = RunRecorder::open(target.url, target.localUrl, &why, warning);
  if (recorder) return recorder;
  // A null result with an empty *error means the run may go on unrecorded.
  if (target.chosen || required) {
    *error = why + "; no run started";
  } else {
    *warning = why + "; this run is not recorded";
  }
  return nullptr;
}

std::string stationName(const std::string& setting) {
  if (!setting.empty()) return setting;
  char host[256] = {};
  // The last byte of the zeroed buffer is never offered, so a cut-off name still ends in a zero.
  return ::gethostname(host, sizeof host - 1) == 0 ? std::string(host) : std::string();
}

bool syncRecords(const std::string& url, const std::string& localUrl, int* sent, std::string* error) {
  *sent = 0;
  if (url == localUrl) return true;
  std::unique_ptr<RecordStore> target = RecordStore::open(url, error);
  if (!target) return false;
  if (!fileExists(localUrl)) return true;
  std::unique_ptr<RecordStore> source = RecordStore::open(localUrl, error);
  return source && source->sendUnsent(*target, sent, error);
}

}  // namespace records
