// The link keeps up with a busy simulator: 512 live and 256 static
// aircraft around the user at 60 frames a second, under both ways
// SimConnect_CallDispatch can hand messages over. A program that took one
// message per pass of its 1-ms loop falls behind by thousands of messages a
// second; one that takes every waiting message stays within one burst of
// replies.
#include <gtest/gtest.h>

#include "../../bench/link_load.h"
#include "link_fixture.h"

namespace {

class LinkLoad : public linktest::LinkTest, public testing::WithParamInterface<simstandin::Delivery> {};

TEST_P(LinkLoad, WaitingMessagesStayBounded) {
  const std::optional<linkload::Waiting> waiting = linkload::run(GetParam(), 3.0);
  ASSERT_TRUE(waiting) << "the link did not come up with every aircraft";
  // One burst of replies to the request around the user, and the frame.
  const std::size_t burst = linkload::kLive + linkload::kStatic + 1;
  EXPECT_LE(waiting->mostInLastSecond, 2 * burst);
  EXPECT_LE(waiting->last, 2 * burst);
}

INSTANTIATE_TEST_SUITE_P(Delivery, LinkLoad,
                         testing::Values(simstandin::Delivery::OnePerCall, simstandin::Delivery::AllPending),
                         [](const testing::TestParamInfo<simstandin::Delivery>& mode) {
                           return mode.param == simstandin::Delivery::OnePerCall ? "OnePerCall" : "AllPending";
                         });

}  // namespace
