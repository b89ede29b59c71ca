// Finding a bridge again after it restarted: it leaves the bus and comes
// back as a new disk, possibly under another path, still carrying its track
// identifier.
#pragma once

#include <cstdint>
#include <string>

// Waits until a bridge with track identifier `trackId` is present, at most
// `timeoutMs`. 0 and its path in *path; -1 when it did not come back.
[[nodiscard]] int32_t wait_for_bridge(uint32_t trackId, uint32_t timeoutMs, std::string* path);

// The track identifier of the bridge at `path`, or false when it cannot be
// opened or read.
bool read_track_id_at(const std::string& path, uint32_t* trackId);
