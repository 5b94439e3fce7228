// The rules the parking lists keep themselves: which candidates a trim to
// the wanted number keeps, and the order of the parked live aircraft.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "airports/parking_state.h"

namespace {

// Fills the global candidate list and the global list of parked live aircraft through their own
// functions, then reads back what a trim or an insertion left there. Both lists outlive a test, so
// each test empties its list at the end.
void lf_addCandidatesSeenAt(std::initializer_list<int> offsets) {
  for (const int offset : offsets) {
    ParkCandidate candidate;
    candidate.offset = offset;
    gf_addParkCandidate(candidate);
  }
}

std::vector<int> lf_candidateOffsets() {
  std::vector<int> offsets;
  for (const ParkCandidate& candidate : g_parkCandidates) {
    offsets.push_back(candidate.offset);
  }
  return offsets;
}

TEST(ParkCandidates, TheTrimKeepsTheLatestSeenLatestFirst) {
  struct Case {
    std::int64_t keep;
    std::vector<int> left;
  };
  // A keep of 9 exceeds the four candidates and leaves them all; 0 and -1 both leave none.
  for (const Case& c : {Case{2, {0, 1}}, Case{4, {0, 1, 2, 3}}, Case{9, {0, 1, 2, 3}}, Case{0, {}}, Case{-1, {}}}) {
    SCOPED_TRACE(c.keep);
    gf_forgetParkCandidates();
    lf_addCandidatesSeenAt({3, 0, 2, 1});
    gf_keepLatestCandidates(c.keep);
    EXPECT_EQ(lf_candidateOffsets(), c.left);
  }
  gf_forgetParkCandidates();
}

TEST(ParkedLive, TheListIsShortestParkedFirstAndTheLongestParkedIsTakenFirst) {
  gf_listParkedLive({ParkedLiveEntry{"KLM1", 1, 30}, ParkedLiveEntry{"KLM2", 2, 0}});
  // The 10 arrives in a second call and has to land between 0 and 30, so the order must hold
  // across calls.
  gf_listParkedLive({ParkedLiveEntry{"KLM3", 3, 10}});
  std::vector<std::int32_t> minutes;
  for (const ParkedLiveEntry& parked : g_parkedLive) {
    minutes.push_back(parked.minutesParked);
  }
  EXPECT_EQ(minutes, (std::vector<std::int32_t>{0, 10, 30}));
  EXPECT_EQ(gf_takeLongestParkedLive().callsign, "KLM1");
  EXPECT_EQ(g_parkedLive.size(), 2U);
  gf_forgetParkedLive();
}

}  // namespace
