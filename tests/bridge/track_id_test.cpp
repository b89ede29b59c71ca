// New track identifiers: bridges recognised at the same moment, on several
// threads, never get the same one (the clock alone gives equal seeds
// within one 100 ns step).
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "bridge/track_id.h"

namespace {

TEST(TrackId, DrawsAtTheSameMomentOnFourThreadsAreAllDistinct) {
  constexpr int kThreads = 4;
  constexpr int kEach = 5000;
  std::vector<std::vector<uint32_t>> drawn(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) drawn[t].push_back(newTrackId());
    });
  for (auto& t : threads) t.join();
  std::set<uint32_t> distinct;
  for (const auto& list : drawn) distinct.insert(list.begin(), list.end());
  EXPECT_EQ(distinct.size(), size_t{kThreads * kEach});
  EXPECT_EQ(distinct.count(0), 0u);
}

}  // namespace
