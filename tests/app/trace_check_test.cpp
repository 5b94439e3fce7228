// The trace check (tools/trace/trace_check.py) on made-up traces of the
// simulated simulator: each limit is passed once, and motion that only looks
// odd in the frames (a start from standing, a simulator that lost frames)
// passes.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "support/process.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using hcy::test::readFile;
using hcy::test::spawnProgram;
using hcy::test::waitForExit;
using hcy::test::writeFile;

constexpr double kLat = 51.47;
constexpr double kLon = -0.46;
constexpr double kMetresPerDegree = 111132.95;
constexpr double kFrame = 1.0 / 30.0;
constexpr double kKnot = 1852.0 / 3600.0;
constexpr double kGround = 83.0;
constexpr double kPi = 3.14159265358979323846;

struct Place {
  double east = 0.0;   // m
  double north = 0.0;  // m
  double altitude = kGround + 10.0;
  double headingDeg = 0.0;
  bool onGround = true;
};

// A trace of one or more objects: `place(object, frame)` for `frames` frames
// each (no value: not in that frame).
std::string lf_trace(int objects, int frames, const std::function<std::optional<Place>(int, int)>& place) {
  std::ostringstream out;
  out << "frame,seconds,objectId,atcId,latitude,longitude,altitude,pitch,bank,heading,onGround\n";
  out.precision(10);
  for (int f = 0; f < frames; ++f) {
    for (int o = 0; o < objects; ++o) {
      const std::optional<Place> p = place(o, f);
      if (!p) {
        continue;
      }
      const double lat = kLat + p->north / kMetresPerDegree;
      const double lon = kLon + p->east / (kMetresPerDegree * std::cos(kLat * kPi / 180.0));
      out << f << ',' << std::fixed << f * kFrame << ',' << 100 + o << ",TST" << o << ',' << lat << ',' << lon << ','
          << p->altitude << ",0.01,0," << p->headingDeg * kPi / 180.0 << ',' << (p->onGround ? 1 : 0) << '\n';
      out.unsetf(std::ios::fixed);
    }
  }
  return out.str();
}

// Taxiing north at `knots` from the start, on the ground.
Place lf_taxi(int frame, double knots = 15.0) {
  Place p;
  p.north = frame * kFrame * knots * kKnot;
  return p;
}

class TraceCheck : public hcy::test::InTempFolder {
 protected:
  // The check's exit code for the trace; its output in `output`.
  int check(const std::string& trace) {
    const fs::path folder = fs::current_path();
    writeFile(folder / "trace.csv", trace);
    writeFile(folder / "runways.txt", "runway 09 51.47 -0.47 51.47 -0.45\n");
    const pid_t pid = spawnProgram({"/usr/bin/env", "python3",
                                    (fs::path(HLCR_SOURCE_DIR) / "tools/trace/trace_check.py").string(),
                                    (folder / "trace.csv").string(), "--ground", "83", "--runways",
                                    (folder / "runways.txt").string(), "--list", "3"},
                                   {}, folder / "check.out");
    const std::optional<int> code = waitForExit(pid, 60s);
    output = readFile(folder / "check.out");
    return code.value_or(-1);
  }

  std::string output;
};

TEST_F(TraceCheck, AnEvenTaxiIsWithinEveryLimit) {
  EXPECT_EQ(check(lf_trace(1, 300, [](int, int f) { return lf_taxi(f); })), 0) << output;
  EXPECT_NE(output.find("all figures within their limits"), std::string::npos) << output;
}

TEST_F(TraceCheck, AJumpIsAStepPastItsLimit) {
  const std::string trace = lf_trace(1, 300, [](int, int f) {
    Place p = lf_taxi(f);
    if (f >= 150) {
      p.north += 5.0;  // 5 m at once, where a frame goes 0.26 m
    }
    return p;
  });
  EXPECT_EQ(check(trace), 1) << output;
  EXPECT_NE(output.find("PAST A LIMIT: 100 TST0: step"), std::string::npos) << output;
}

TEST_F(TraceCheck, TheFirstSecondOfAnObjectIsNotWeighedForSteps) {
  const std::string trace = lf_trace(1, 300, [](int, int f) {
    Place p = lf_taxi(f);
    if (f >= 10) {
      p.north += 5.0;  // placed anew in its first second
    }
    return p;
  });
  EXPECT_EQ(check(trace), 0) << output;
}

TEST_F(TraceCheck, AStartFromStandingAndALateFrameAreNoJumps) {
  const std::string trace = lf_trace(1, 300, [](int, int f) {
    // Standing for 3 s, then at once at 15 kt; one frame late (no move, then
    // two frames' move at once).
    Place p = lf_taxi(std::max(0, f - 90));
    if (f == 200) {
      p = lf_taxi(199 - 90);
    }
    return p;
  });
  EXPECT_EQ(check(trace), 0) << output;
}

TEST_F(TraceCheck, ASimulatorThatLostFramesMovesEveryObjectAlike) {
  // Two objects both move 20 frames' worth in one frame: the simulator's
  // clock stood still, no aircraft jumped.
  const std::string trace = lf_trace(2, 300, [](int o, int f) {
    Place p = lf_taxi(f >= 150 ? f + 19 : f, o == 0 ? 15.0 : 20.0);
    p.east = 100.0 * o;
    return p;
  });
  EXPECT_EQ(check(trace), 0) << output;
  EXPECT_NE(output.find("simulator clock hitches"), std::string::npos) << output;
}

TEST_F(TraceCheck, ANoseOffThePathOnTheGroundIsPastItsLimit) {
  const std::string trace = lf_trace(1, 300, [](int, int f) {
    Place p = lf_taxi(f);
    p.headingDeg = f > 100 && f < 200 ? 25.0 : 0.0;  // sliding north, nose north-east
    return p;
  });
  EXPECT_EQ(check(trace), 1) << output;
  EXPECT_NE(output.find("nose 25.0 > 10 deg"), std::string::npos) << output;
}

TEST_F(TraceCheck, APushbackMovesTailFirstOrIsPastItsLimit) {
  const auto push = [](double offDeg) {
    return lf_trace(1, 300, [offDeg](int, int f) {
      Place p = lf_taxi(f, 4.0);
      p.headingDeg = 180.0 + offDeg;  // moving north, nose south
      return p;
    });
  };
  EXPECT_EQ(check(push(2.0)), 0) << output;
  EXPECT_EQ(check(push(30.0)), 1) << output;
  EXPECT_NE(output.find("tail 30.0 > 10 deg"), std::string::npos) << output;
}

TEST_F(TraceCheck, SlowOrStandingAircraftMayFaceAnyWay) {
  const std::string trace = lf_trace(1, 300, [](int, int f) {
    Place p = lf_taxi(f, 2.0);  // 2 kt: a turn on the spot
    p.headingDeg = f * 1.0;
    return p;
  });
  EXPECT_EQ(check(trace), 0) << output;
}

// Landing east on runway 09 (from 0.47° W to 0.45° W): the approach sinks at
// `fpm`, touching down at (0, 0), 0.01° (692 m) past the threshold.
std::string lf_landing(double fpm) {
  return lf_trace(1, 300, [fpm](int, int f) {
    Place p;
    const double seconds = (f - 150) * kFrame;
    p.east = seconds * 130.0 * kKnot;
    p.north = 0.0;
    p.headingDeg = 90.0;
    p.altitude = kGround + 10.0 + std::max(0.0, -seconds * fpm / 60.0);
    p.onGround = f >= 150;
    return p;
  });
}

TEST_F(TraceCheck, TouchdownsAreWeighedAndPlacedOnTheirRunway) {
  EXPECT_EQ(check(lf_landing(200.0)), 0) << output;
  EXPECT_NE(output.find("200 fpm @5.0s 09 692 m"), std::string::npos) << output;
  EXPECT_EQ(check(lf_landing(900.0)), 1) << output;
  EXPECT_NE(output.find("touchdown 900 > 600 fpm"), std::string::npos) << output;
}

TEST_F(TraceCheck, AFrameBelowTheGroundIsPastItsLimit) {
  const std::string trace = lf_trace(1, 300, [](int, int f) {
    Place p = lf_taxi(f);
    if (f == 120) {
      p.altitude = kGround - 2.0;
    }
    return p;
  });
  EXPECT_EQ(check(trace), 1) << output;
  EXPECT_NE(output.find("1 frames below the ground"), std::string::npos) << output;
}

TEST_F(TraceCheck, AnUnreadableTraceIsAnError) {
  EXPECT_EQ(check("frame,seconds\n1,0.0\n"), 2) << output;
}

}  // namespace
