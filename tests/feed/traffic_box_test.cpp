/*
 * Checks how the box of the traffic requests follows the user's position and range, and when the
 * weather and traffic indicators change. The tests write the inputs into globals, call the update
 * function and read the result from globals again. No fixture resets these, so a test that expects
 * start values counts on nothing having changed them before it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/parameters.h"
#include "core/window_state.h"
#include "world/user_position.h"
#include "feed/rt_client.h"

namespace {

// The tolerance is in degrees per edge; 0.0 demands exact equality.
void expectBox(const QueryBox& box, const QueryBox& expected, double tolerance) {
  EXPECT_NEAR(box.top, expected.top, tolerance);
  EXPECT_NEAR(box.bottom, expected.bottom, tolerance);
  EXPECT_NEAR(box.left, expected.left, tolerance);
  EXPECT_NEAR(box.right, expected.right, tolerance);
}

void placeUser(double latitude, double longitude) {
  g_userPosition.latitude = latitude;
  g_userPosition.longitude = longitude;
}

// Stored in place of a computed box: if it is still there after an update, nothing was recomputed.
constexpr QueryBox kMarker{1.0, 2.0, 3.0, 4.0};

TEST(TrafficBox, BoxSpansTheRangeAroundTheUser) {
  g_lateralRangeNm = 10.0;
  placeUser(52.0, 5.0);
  gf_updateTrafficBox();
  // 10 nm is 18.52 km north and south; east and west it is 10 minutes of arc
  // of the parallel, widened by 1 / cos(52°).
  const double halfWidth = 10.0 / 60.0 / std::cos(52.0 * M_PI / 180.0);
  // 0.1665° up and down gives 52.1665 and 51.8335; 0.2707° to each side gives 4.7293 and 5.2707.
  expectBox(g_trafficClient.liveBox.load(), QueryBox{52.0 + 18.52 / 111.2, 52.0 - 18.52 / 111.2, 5.0 - halfWidth,
                                                     5.0 + halfWidth},
            1e-3);
  EXPECT_EQ(g_trafficClient.boxRange, 10.0);
}

TEST(TrafficBox, NoPositionYetLeavesTheFirstBox) {
  g_lateralRangeNm = 10.0;
  placeUser(0.0005, 0.01);
  gf_updateTrafficBox();
  expectBox(g_trafficClient.liveBox.load(), kInitialQueryBox, 0.0);
  EXPECT_EQ(g_trafficClient.boxRange, -1.0);
}

TEST(TrafficBox, SmallMovesKeepTheBoxUntilTheRangeChanges) {
  g_lateralRangeNm = 20.0;
  placeUser(47.0, 8.0);
  gf_updateTrafficBox();
  g_trafficClient.liveBox.store(kMarker);

  placeUser(47.00014, 7.99986);
  gf_updateTrafficBox();
  expectBox(g_trafficClient.liveBox.load(), kMarker, 0.0);

  g_lateralRangeNm = 30.0;
  gf_updateTrafficBox();
  // The new box lies around the present position, not the first centre at 47.0: 47.00014 + 0.49964
  // = 47.49978.
  EXPECT_NEAR(g_trafficClient.liveBox.load().top, 47.00014 + 30.0 * 1.852 / 111.2, 1e-9);

  g_trafficClient.liveBox.store(kMarker);
  // The new longitude, 8.00006, is just 0.00006° from the first centre but 0.0002° from the one
  // set with the range change, so the distance must count from the latest box.
  placeUser(47.00014, 7.99986 + 0.0002);  // beyond 0.00015° east of the last centre
  gf_updateTrafficBox();
  EXPECT_NEAR(g_trafficClient.liveBox.load().top, 47.00014 + 30.0 * 1.852 / 111.2, 1e-9);
}

TEST(FeedIndicators, StatesChangeOnlyWithTheirLatches) {
  g_weatherClient.weatherReceived = true;
  g_trafficClient.recordCount = 12;
  gf_updateRtIndicators();
  EXPECT_EQ(g_mainWindow.weatherReaderState.load(), 3);  // nothing until the login is accepted
  EXPECT_EQ(g_mainWindow.trafficReaderState.load(), 3);

  g_mainWindow.rtAuthenticated = true;
  gf_updateRtIndicators();
  EXPECT_EQ(g_mainWindow.weatherReaderState.load(), 1);
  EXPECT_EQ(g_mainWindow.trafficReaderState.load(), 1);

  // Unchanged results write nothing.
  g_mainWindow.weatherReaderState = static_cast<ReaderState>(7);
  // 7 is none of the states expected of the update (1, 2 and 3), so finding it again shows that
  // nothing was written.
  g_mainWindow.trafficReaderState = static_cast<ReaderState>(7);
  gf_updateRtIndicators();
  EXPECT_EQ(g_mainWindow.weatherReaderState.load(), 7);
  EXPECT_EQ(g_mainWindow.trafficReaderState.load(), 7);

  g_weatherClient.weatherReceived = false;
  g_trafficClient.recordCount = 0;
  gf_updateRtIndicators();
  EXPECT_EQ(g_mainWindow.weatherReaderState.load(), 2);
  EXPECT_EQ(g_mainWindow.trafficReaderState.load(), 2);

  g_mainWindow.weatherReaderState = static_cast<ReaderState>(7);
  g_mainWindow.trafficReaderState = static_cast<ReaderState>(7);
  gf_updateRtIndicators();
  EXPECT_EQ(g_mainWindow.weatherReaderState.load(), 7);
  EXPECT_EQ(g_mainWindow.trafficReaderState.load(), 7);

  // Traffic alone changes, so it alone is written: the two latches are independent.
  g_trafficClient.recordCount = 1;
  gf_updateRtIndicators();
  EXPECT_EQ(g_mainWindow.trafficReaderState.load(), 1);
  EXPECT_EQ(g_mainWindow.weatherReaderState.load(), 7);
}

}  // namespace
