// The trace check (tools/trace/trace_check.py) on made-up traces of the
// simulated simulator: each limit is passed once, and motion that only looks
// odd in the frames (a start from standing, a late frame, a simulator that
// says it lost time) passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/live_motion.h"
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
constexpr double kCgToGround = 10.0;  // ft, the simulated simulator's default

struct Place {
  double east = 0.0;   // m
  double north = 0.0;  // m
  double altitude = kGround + kCgToGround;  // ft, at the centre of gravity: standing on the wheels
  double headingDeg = 0.0;
  bool onGround = true;
  double airspeed = 0.0;  // kt, as the simulator reports it
  double cgToGround = kCgToGround;
  double lostSeconds = 0.0;  // the simulator's clock stood still before this frame
};

// A trace of one or more objects: `place(object, frame)` for `frames` frames
// each (no value: not in that frame).
std::string lf_trace(int objects, int frames, const std::function<std::optional<Place>(int, int)>& place) {
  std::ostringstream out;
  out << "frame,seconds,objectId,atcId,latitude,longitude,altitude,pitch,bank,heading,onGround,airspeed,cgToGround,"
         "lostSeconds\n";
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
          << p->altitude << ",0.01,0," << p->headingDeg * kPi / 180.0 << ',' << (p->onGround ? 1 : 0) << ','
          << p->airspeed << ',' << p->cgToGround << ',' << p->lostSeconds << '\n';
      out.unsetf(std::ios::fixed);
    }
  }
  return out.str();
}

// Taxiing north at `knots` from the start, on the ground, as the simulator
// reports it.
Place lf_taxi(int frame, double knots = 15.0) {
  Place p;
  p.north = frame * kFrame * knots * kKnot;
  p.airspeed = knots;
  return p;
}

class TraceCheck : public hcy::test::InTempFolder {
 protected:
  // The check's exit code for the trace, with these options more; its
  // output in `output`.
  int check(const std::string& trace, const std::vector<std::string>& options = {}) {
    const fs::path folder = fs::current_path();
    writeFile(folder / "trace.csv", trace);
    writeFile(folder / "runways.txt", "runway 09 51.47 -0.47 51.47 -0.45\n");
    std::vector<std::string> command = {"/usr/bin/env", "python3",
                                        (fs::path(HLCR_SOURCE_DIR) / "tools/trace/trace_check.py").string(),
                                        (folder / "trace.csv").string(), "--ground", "83", "--runways",
                                        (folder / "runways.txt").string(), "--list", "3"};
    command.insert(command.end(), options.begin(), options.end());
    const pid_t pid = spawnProgram(command, {}, folder / "check.out");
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

// The program places its aircraft in passes of 10 ms: the passes run by
// `frame` on time.
constexpr double kPass = 0.01;  // s
int lf_passesAt(int frame) { return static_cast<int>(std::floor(frame * kFrame / kPass + 1e-9)); }

TEST_F(TraceCheck, PassesShiftedBetweenFramesAreNoJumpButAStepAheadOfThePathIs) {
  // At 30 frames a second a frame shows three or four passes. `shift(frame)`
  // passes more (or fewer) than on time.
  struct Case {
    const char* name;
    std::function<int(int)> shift;
    int code;
  };
  const Case cases[] = {
      {"on time", [](int) { return 0; }, 0},
      // Two passes late at frame 152 and made up at once: frame 153 shows six.
      {"late passes", [](int f) { return f == 152 ? -2 : 0; }, 0},
      // Frame 153 shows two passes more, frame 154 two fewer: the frame came
      // late against the passes (six, then one).
      {"a late frame", [](int f) { return f == 153 ? 2 : 0; }, 0},
      // Five passes ahead from frame 153 on: ahead of the path for good.
      {"a step ahead", [](int f) { return f >= 153 ? 5 : 0; }, 1},
      // Four passes ahead at 152, back at 153, ahead for good from 154: the
      // frame between gives back the first step's excess, not the second's.
      {"two steps ahead around one frame", [](int f) { return f == 152 || f >= 154 ? 4 : 0; }, 1},
      // Standing from frame 140 to 152 (0.43 s), then back on time at once:
      // more than a late update makes up.
      {"a long stand-still", [](int f) { return f >= 140 && f <= 152 ? lf_passesAt(139) - lf_passesAt(f) : 0; }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string trace = lf_trace(2, 300, [&c](int o, int f) {
      const double knots = o == 0 ? 15.0 : 20.0;
      const int passes = lf_passesAt(f) + c.shift(f);
      Place p;
      p.north = passes * kPass * knots * kKnot;
      p.east = 100.0 * o;
      p.airspeed = knots;
      return p;
    });
    EXPECT_EQ(check(trace), c.code) << output;
    if (c.code != 0) {
      EXPECT_NE(output.find("PAST A LIMIT: 100 TST0: step"), std::string::npos) << output;
      EXPECT_NE(output.find("PAST A LIMIT: 101 TST1: step"), std::string::npos) << output;
    }
  }
}

TEST_F(TraceCheck, OnlyTimeTheSimulatorSaysItLostExcusesAJump) {
  // Two objects both move 20 frames' worth in one frame: the world went on
  // while the simulator's clock stood still for 19 frames, when the
  // simulator marks the frame so; else both jumped.
  const auto trace = [](double lostSeconds) {
    return lf_trace(2, 300, [lostSeconds](int o, int f) {
      Place p = lf_taxi(f >= 150 ? f + 19 : f, o == 0 ? 15.0 : 20.0);
      p.east = 100.0 * o;
      p.lostSeconds = f == 150 ? lostSeconds : 0.0;
      return p;
    });
  };
  EXPECT_EQ(check(trace(19 * kFrame)), 0) << output;
  EXPECT_EQ(check(trace(0.0)), 1) << output;
  EXPECT_NE(output.find("PAST A LIMIT: 100 TST0: step"), std::string::npos) << output;
  EXPECT_NE(output.find("PAST A LIMIT: 101 TST1: step"), std::string::npos) << output;
}

TEST_F(TraceCheck, TheRunsCloseIsNoStopButAJumpBeforeItIsAStep) {
  // The program's close: it comes one pass into frame 285, and from then on
  // the program no longer moves its aircraft: they stand where its last pass
  // put them (frozen, still reporting their speed) until it takes them out.
  // Object 0 taxis at 6 kt and speeds up to 15 kt at frame `speedUp`;
  // object 1 taxis at 15 kt, shows at frame `late` no move and at the next
  // two frames' move, and goes `jump` metres more from frame `jumpFrame` on
  // (where a frame goes 0.26 m).
  static constexpr int kClose = 285;
  struct Case {
    const char* name;
    int speedUp;
    int late;
    int jumpFrame;
    double jump;
    int code;
  };
  const Case cases[] = {
      {"a speed-up 0.4 s before the close", kClose - 12, 0, 0, 0.0, 0},
      {"a speed-up 4 frames before the close", kClose - 4, 0, 0, 0.0, 0},
      {"a late frame just before the close", kClose - 12, kClose - 2, 0, 0.0, 0},
      // Motion the frames before lacked none of, in the frame the close came
      // in or just before: the close's frame and those after it lacked no
      // motion that the step made up for.
      {"a jump in the close's frame", kClose - 12, 0, kClose, 0.8, 1},
      {"a jump in the last whole frame", kClose - 12, 0, kClose - 1, 0.8, 1},
      {"a frame's worth more in the last whole frame", kClose - 12, 0, kClose - 1, 0.26, 1},
      {"a jump just before the close", kClose - 12, 0, kClose - 3, 0.8, 1},
      {"a jump in mid-run", kClose - 12, 0, 150, 0.8, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string trace = lf_trace(2, 360, [&c](int o, int f) {
      // Frames' worth of motion.
      const int shown = o == 1 && f == c.late ? f - 1 : f;
      const double moved = shown < kClose ? shown : kClose - 1 + 1.0 / 3.0;
      Place p;
      if (o == 0) {
        const double slow = std::min<double>(moved, c.speedUp);
        p.north = (slow * 6.0 + (moved - slow) * 15.0) * kFrame * kKnot;
        p.airspeed = f < c.speedUp ? 6.0 : 15.0;
      } else {
        p.north = moved * kFrame * 15.0 * kKnot + (c.jumpFrame > 0 && f >= c.jumpFrame ? c.jump : 0.0);
        p.east = 100.0;
        p.airspeed = 15.0;
      }
      return p;
    });
    EXPECT_EQ(check(trace), c.code) << output;
    if (c.code != 0) {
      EXPECT_NE(output.find("PAST A LIMIT: 101 TST1: step"), std::string::npos) << output;
    }
  }
}

TEST_F(TraceCheck, MotionFasterThanTheReportedSpeedForASecondIsASurge) {
  // Taxiing north at `base` kt, as reported, but for `frames` frames from
  // 5 s on at `knots` while the simulator reports `reported`.
  struct Case {
    double knots;
    double reported;
    int frames;
    double base;
    int code;
  };
  for (const Case c : {
           Case{150.0, 15.0, 90, 15.0, 1},   // 230 m in 3 s, where the steps alone look smooth
           Case{150.0, 150.0, 90, 15.0, 0},  // as fast as the simulator says
           Case{20.0, 15.0, 90, 15.0, 0},    // within 1.5 times the reported speed
           Case{25.0, 15.0, 90, 15.0, 1},
           Case{15.0, 8.0, 12, 15.0, 0},     // reported slower for 0.4 s only
           Case{2.0, 0.0, 90, 0.0, 0},       // creeping while reported standing: under 3 kt
           Case{5.0, 0.0, 90, 0.0, 1},
           Case{0.0, 0.0, 250, 150.0, 0},    // stopping at once: the speed set to 0 with the last move
       }) {
    const std::string trace = lf_trace(1, 400, [c](int, int f) {
      const int during = std::clamp(f - 150, 0, c.frames);
      Place p;
      p.north = ((f - during) * c.base + during * c.knots) * kFrame * kKnot;
      p.airspeed = f >= 150 && f < 150 + c.frames ? c.reported : c.base;
      return p;
    });
    EXPECT_EQ(check(trace), c.code) << c.knots << " kt reported " << c.reported << "\n" << output;
    if (c.code != 0) {
      EXPECT_NE(output.find("PAST A LIMIT: 100 TST0: surge"), std::string::npos) << output;
    }
  }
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

// Facing north and moving `velocity(frame)` kt north (negative: south,
// tail first); the simulator reports the speed.
std::string lf_northFacing(const std::function<double(int)>& velocity) {
  double north = 0.0;
  return lf_trace(1, 330, [&](int, int f) {
    Place p;
    north += velocity(f) * kFrame * kKnot;
    p.north = north;
    p.airspeed = velocity(f);
    return p;
  });
}

TEST_F(TraceCheck, TailFirstOnlyInAPushbackAndAtPushbackSpeed) {
  const auto newTailFirst = [](double knots) {
    return lf_trace(1, 300, [knots](int, int f) {
      Place p = lf_taxi(f, knots);
      p.headingDeg = 180.0;  // moving north, nose south
      return p;
    });
  };
  // Seen tail first from its start, as the program creates an aircraft the
  // feed shows in a pushback: at its own fastest pushback speed at most.
  EXPECT_EQ(check(newTailFirst(kTailFirstFastestKt - 1.0)), 0) << output;
  EXPECT_EQ(check(newTailFirst(kTailFirstFastestKt + 2.0)), 1) << output;
  EXPECT_NE(output.find("tail first at 12.0 > 10 kt"), std::string::npos) << output;
  EXPECT_NE(output.find("faster than a pushback (10 kt)"), std::string::npos) << output;
  // Taxiing forward for 3 s at 8 kt, then standing `standFrames` frames,
  // then tail first at 4 kt.
  const auto backAfterStanding = [](int standFrames) {
    return lf_northFacing([standFrames](int f) { return f < 90 ? 8.0 : f < 90 + standFrames ? 0.0 : -4.0; });
  };
  EXPECT_EQ(check(backAfterStanding(33)), 0) << output;  // 1.1 s: pushed back
  for (const int frames : {0, 27}) {                       // at once, or after 0.9 s
    EXPECT_EQ(check(backAfterStanding(frames)), 1) << frames << "\n" << output;
    EXPECT_NE(output.find("frames tail first with no pushback"), std::string::npos) << output;
  }
  // Airborne, then on the ground tail first at once: landed, not pushed.
  const std::string landedBackwards = lf_trace(1, 300, [](int, int f) {
    Place p;
    p.north = (f < 90 ? f * 8.0 : 90 * 8.0 - (f - 90) * 4.0) * kFrame * kKnot;
    p.airspeed = f < 90 ? 8.0 : -4.0;
    p.onGround = f >= 90;
    return p;
  });
  EXPECT_EQ(check(landedBackwards), 1) << output;
  EXPECT_NE(output.find("frames tail first with no pushback"), std::string::npos) << output;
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
    p.altitude = kGround + kCgToGround + std::max(0.0, -seconds * fpm / 60.0);
    p.onGround = f >= 150;
    p.airspeed = 130.0;
    return p;
  });
}

// Taking off east on runway 09, airborne from frame 150 on, climbing at
// 1500 fpm.
std::string lf_takeOff() {
  return lf_trace(1, 300, [](int, int f) {
    Place p;
    const double seconds = (f - 150) * kFrame;
    p.east = seconds * 150.0 * kKnot;
    p.headingDeg = 90.0;
    p.altitude = kGround + kCgToGround + std::max(0.0, seconds * 1500.0 / 60.0);
    p.onGround = f < 150;
    p.airspeed = 150.0;
    return p;
  });
}

TEST_F(TraceCheck, TouchdownsAreWeighedAndPlacedOnTheirRunway) {
  EXPECT_EQ(check(lf_landing(200.0)), 0) << output;
  EXPECT_NE(output.find("200 fpm @5.0s 09 692 m"), std::string::npos) << output;
  EXPECT_EQ(check(lf_landing(900.0)), 1) << output;
  EXPECT_NE(output.find("touchdown 900 > 600 fpm"), std::string::npos) << output;
}

TEST_F(TraceCheck, ARunMeantToHoldALandingOrATakeOffFailsWithoutIt) {
  EXPECT_EQ(check(lf_landing(200.0), {"--require-landing"}), 0) << output;
  EXPECT_EQ(check(lf_takeOff(), {"--require-takeoff"}), 0) << output;
  EXPECT_NE(output.find("lift-off @5.0s"), std::string::npos) << output;
  EXPECT_EQ(check(lf_takeOff(), {"--require-landing"}), 1) << output;
  EXPECT_NE(output.find("MISSING: no touchdown"), std::string::npos) << output;
  EXPECT_EQ(check(lf_landing(200.0), {"--require-takeoff"}), 1) << output;
  EXPECT_NE(output.find("MISSING: no lift-off"), std::string::npos) << output;
}

TEST_F(TraceCheck, WheelsBelowTheGroundArePastTheLimit) {
  // Taxiing with the centre of gravity `cgToGround` above the wheels and
  // `height` above the ground.
  struct Case {
    double cgToGround;
    double height;
    int code;
  };
  for (const Case c : {
           Case{12.0, 11.0, 1},  // the wheels a foot below, the centre well above
           Case{12.0, 12.0, 0},  // on its wheels
           Case{4.0, 5.0, 0},    // a low aircraft, a foot up
       }) {
    const std::string trace = lf_trace(1, 300, [c](int, int f) {
      Place p = lf_taxi(f);
      p.cgToGround = c.cgToGround;
      p.altitude = kGround + c.height;
      return p;
    });
    EXPECT_EQ(check(trace), c.code) << c.cgToGround << " " << c.height << "\n" << output;
    if (c.code != 0) {
      EXPECT_NE(output.find("300 frames below the ground"), std::string::npos) << output;
    }
  }
}

TEST_F(TraceCheck, AnUnreadableTraceIsAnError) {
  EXPECT_EQ(check("frame,seconds\n1,0.0\n"), 2) << output;
  // A trace of an older simulator: no speed, centre of gravity or lost time.
  EXPECT_EQ(check("frame,seconds,objectId,atcId,latitude,longitude,altitude,pitch,bank,heading,onGround\n"), 2)
      << output;
  EXPECT_NE(output.find("no column airspeed, cgToGround, lostSeconds"), std::string::npos) << output;
}

}  // namespace
