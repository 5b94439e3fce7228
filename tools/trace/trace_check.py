#!/usr/bin/env python3
"""Checks the simulated simulator's trace of AI positions for motion that no
real aircraft makes, and prints its figures per aircraft and in total.

Usage: trace_check.py TRACE [--ground FT | --sim-scenario SIM_JSON]
                            [--runways FILE] [--list N]
                            [--require-landing] [--require-takeoff]

Times are those of the world: the simulator's clock and the time it lost
before a frame (lostSeconds: it could not keep its frame rate, its clock
stood still while the world went on).

Figures, per traced object:
  step      the largest step between two frames (position and altitude)
            relative to speed x frame time, from the end of the object's
            first second on; the speed is the object's mean speed along its
            path over the second before the step or over the second after it,
            whichever is larger (the step itself left out). Steps under 2 cm
            are not weighed (a standing object). A step may make up what the
            frames right before it and then right after it lacked of their
            speed x time, each shortfall once and up to 0.25 s each way: the
            program moves its aircraft in passes of 10 ms and makes up a late
            pass at once, and a frame shows the last pass before it, so a late
            pass or a frame early or late against the passes gives one frame
            less than its share and one beside it more (a late frame: the
            moves of two, then frames without a move). The run's close: the
            program stops moving its aircraft when it closes, and they stand
            where its last pass put them until it takes them out. The frame
            it came in (the last in which any object moves, showing only the
            passes before it) and the frames after it count neither in the
            speed after a step nor as frames whose shortfall a step makes up;
            where the close cuts the second after a step short, the speed on
            either side is also taken over what is left of it (0.15 s at
            least), the larger counting.
  surge     the largest mean speed along the path over one second against the
            speed the simulator reports for the object over that second (its
            mean airspeed, 3 kt at least), from the end of its first second.
  turn      the largest heading change per second on the ground (over 1 s).
  nose      the largest difference between heading and direction of travel
            while the object moves forward on the ground above 3 kt (the
            travel direction over the second around the frame, the speed
            above 3 kt over both its halves).
  tail      the same while it moves backwards (a pushback, tail first).
  back      the fastest tail-first motion on the ground (kt, over the second
            around the frame); and how many tail-first frames come after the
            object moved nose first without standing still for a second since
            (no pushback: an aircraft is pushed back from standing, or is new
            and so seen tail first from its start).
  touchdown each change from airborne to on the ground: the sink rate over
            the second before it (fpm) and, with --runways, the distance past
            the threshold of the runway it lies on.
  lift-off  each change from on the ground to airborne.
  low       the lowest height of the wheels above the ground elevation (ft:
            the altitude of the centre of gravity less its height above the
            wheels, cgToGround), and how many frames lie below it.

Limits (exit code 1 when one is passed; 2 when the trace cannot be read):
  step and surge <= 1.5, nose and tail <= 10 deg, tail first at no more than
  10 kt (the program's own fastest pushback) and only in a pushback or from
  the start, touchdown sink <= 600 fpm, no wheels below the ground elevation;
  with --require-landing at least one touchdown, with --require-takeoff at
  least one lift-off.

The ground elevation is --ground, or the terrainElevation of --sim-scenario
(the simulated simulator's scenario file), else 83 ft (its default).
Runways are the "runway NAME LAT LON LAT LON [WIDTH_M]" lines of any text
file. --list N prints up to N frames past each limit.

Standard library only.
"""

import argparse
import bisect
import math
import sys
from dataclasses import dataclass, field

sys.dont_write_bytecode = True
import trace_read  # noqa: E402  (beside this script)
from trace_read import distance_m, bearing, fold_degrees  # noqa: E402

STEP_LIMIT = 1.5  # also the most a second's motion may be of the reported speed
HEADING_LIMIT_DEG = 10.0
TOUCHDOWN_LIMIT_FPM = 600.0
# The fastest an aircraft moves tail first: the program's own limit for it
# (kTailFirstFastestKt in src/engine/live_motion.h; the check's tests hold the
# two together).
TAIL_FIRST_FASTEST_KT = 10.0
MOVING_KT = 3.0
SETTLE_SECONDS = 1.0  # the first second of an object is not weighed for steps and surges
SPEED_WINDOW_S = 1.0  # each side of a frame
SURGE_WINDOW_S = 1.0
TRAVEL_WINDOW_S = 0.5  # each side of a frame
REST_SECONDS = 1.0  # standing this long without a step, an aircraft may be pushed back
TURN_WINDOW_S = 1.0
TOUCHDOWN_WINDOW_S = 1.0
STILL_STEP_M = 0.02
LATE_SECONDS = 0.25  # the most a late update or a late frame may cover
# The shortest span the speed before and after a step is taken over, where
# the run's close cuts them short: 15 of the program's 10 ms passes, so that
# a frame showing a pass more or fewer than the others moves the mean little,
# and a speed-up a few frames before the close shows in it.
CLOSE_SPEED_WINDOW_S = 0.15
RUNWAY_MARGIN_M = 30.0  # beside the runway's half width, still "on" it


@dataclass
class Touchdown:
    seconds: float
    sink_fpm: float
    runway: str = None  # None: no runways given; "": on none of them
    past_threshold_m: float = math.nan


@dataclass
class Figures:
    object_id: str
    atc_id: str
    frames: int = 0
    first: float = 0.0
    last: float = 0.0
    step: float = 0.0
    step_at: float = math.nan
    surge: float = 0.0
    surge_at: float = math.nan
    turn: float = 0.0
    turn_at: float = math.nan
    nose: float = 0.0
    nose_at: float = math.nan
    tail: float = 0.0
    tail_at: float = math.nan
    backwards: float = 0.0  # kt
    backwards_at: float = math.nan
    unpushed: int = 0  # tail-first frames after nose-first motion without a stand-still
    touchdowns: list = field(default_factory=list)
    liftoffs: list = field(default_factory=list)  # seconds
    lowest: float = math.inf
    below: int = 0
    below_at: float = math.nan
    # Frames past a limit: (kind, seconds, text)
    offenders: list = field(default_factory=list)


def lf_index_at_or_after(times, t):
    return bisect.bisect_left(times, t - 1e-9)


def lf_index_at_or_before(times, t):
    return bisect.bisect_right(times, t + 1e-9) - 1


def runway_position(runways, latitude, longitude, travel):
    """(name, metres past the threshold) of the runway the point lies on; the
    threshold is the end the travel direction leads away from."""
    best = None
    for runway in runways:
        (a_lat, a_lon), (b_lat, b_lon) = runway.ends
        grid = trace_read.LocalGrid(a_lat, a_lon)
        bx, by = grid.metres(b_lat, b_lon)
        px, py = grid.metres(latitude, longitude)
        length = math.hypot(bx, by)
        if length <= 0.0:
            continue
        ux, uy = bx / length, by / length
        along = px * ux + py * uy
        across = abs(px * uy - py * ux)
        if across > runway.width / 2.0 + RUNWAY_MARGIN_M or along < -RUNWAY_MARGIN_M or along > length + RUNWAY_MARGIN_M:
            continue
        direction = math.atan2(ux, uy)
        from_a = abs(fold_degrees(math.degrees(travel - direction))) <= 90.0
        name = runway.name
        past = along if from_a else length - along
        if not from_a:
            name = runway.name + " (other end)"
        if best is None or across < best[0]:
            best = (across, name, past)
    return (best[1], best[2]) if best else ("", math.nan)


@dataclass
class Step:
    seconds: float
    metres: float
    made_up: float  # metres of it that the frames before it lacked (a late update)
    covered: float  # s
    speed: float  # m/s
    ratio: float


def lf_path(frames):
    """Steps between frames (position and altitude, metres) and the path
    length up to each frame."""
    n = len(frames)
    steps = [0.0] * n
    path = [0.0] * n
    for i in range(1, n):
        a, b = frames[i - 1], frames[i]
        horizontal = distance_m(a.latitude, a.longitude, b.latitude, b.longitude)
        vertical = (b.altitude - a.altitude) / trace_read.FEET_PER_METRE
        steps[i] = math.hypot(horizontal, vertical)
        path[i] = path[i - 1] + steps[i]
    return steps, path


def lf_mean_speed(times, path, first, last):
    """m/s along the path from frame `first` to frame `last`; 0 when they
    are one frame."""
    return (path[last] - path[first]) / (times[last] - times[first]) if last > first else 0.0


def motion_end(objects):
    """The simulator's clock (s) at the last frame in which any object moves
    (a step of STILL_STEP_M at least): the run's close, when the program
    stops moving its aircraft; -inf when none moves."""
    end = -math.inf
    for traced in objects:
        steps, _ = lf_path(traced.frames)
        moved = [traced.frames[i].seconds for i in range(1, len(steps)) if steps[i] >= STILL_STEP_M]
        if moved:
            end = max(end, moved[-1])
    return end


def weigh_steps(traced, closed_after):
    """Each step of an object from its first second on, against its speed x
    the time the step covers. `closed_after` is the simulator's clock (s) at
    the frame the run's close came in: from it on the frames show no more
    of the program's motion, only where it left the object."""
    frames = traced.frames
    times = [f.time for f in frames]
    n = len(frames)
    steps, path = lf_path(frames)
    # The frame the close came in shows the passes before it only, part of a
    # frame's motion, and the frames after it none: the speed after a step
    # is seen up to the frame before it.
    closing = bisect.bisect_right([f.seconds for f in frames], closed_after + 1e-9) - 1
    made_good = [0.0] * n  # metres of each frame's shortfall a step has made up
    weighed = []
    for i in range(1, n):
        t = times[i]
        if t - times[0] < SETTLE_SECONDS or steps[i] < STILL_STEP_M:
            continue
        dt = t - times[i - 1]
        # The mean speed over the second before this step and over the second
        # after it, the step itself left out; the larger counts, so that a
        # start from standing is no jump. The close cuts the second after a
        # step short: the speed after is taken up to the close, and the speed
        # before also over a span as short (CLOSE_SPEED_WINDOW_S at least),
        # the larger counting, so that a speed-up just before the close is no
        # jump either.
        span = min(SPEED_WINDOW_S, max(CLOSE_SPEED_WINDOW_S, times[closing - 1] - t))
        before = max(lf_mean_speed(times, path, lf_index_at_or_after(times, t - dt - window), i - 1)
                     for window in (SPEED_WINDOW_S, span))
        after = lf_mean_speed(times, path, i, min(lf_index_at_or_before(times, t + span), closing - 1))
        speed = max(before, after)
        # The program moves its aircraft in passes of 10 ms and the simulator
        # shows the last one before each frame, so a pass that comes late, or
        # a frame that comes early or late against the passes, gives one frame
        # less than its share of motion and one beside it more, while the
        # aircraft stays on its path. A step may make up what the frames right
        # before it and then right after it lacked of their speed x time (a
        # frame without a move lacks all of it), up to LATE_SECONDS each way,
        # each shortfall made up once; what is left of the step is weighed
        # against its own time.
        share = speed * dt
        excess = steps[i] - share
        made_up = 0.0
        for order in (range(i - 1, 0, -1), range(i + 1, closing)):
            for k in order:
                if excess - made_up <= 0.0 or abs(times[k] - t) > dt + LATE_SECONDS:
                    break
                frame_share = speed * (times[k] - times[k - 1])
                if steps[k] >= max(STILL_STEP_M, frame_share):
                    break
                take = min(excess - made_up, max(0.0, frame_share - steps[k] - made_good[k]))
                made_good[k] += take
                made_up += take
        ratio = (steps[i] - made_up) / share if share > 0.0 else math.inf
        weighed.append(Step(frames[i].seconds, steps[i], made_up, dt, speed, ratio))
    return weighed


@dataclass
class Surge:
    seconds: float
    knots: float  # mean speed along the path over the window
    reported: float  # kt: the mean reported speed over it, MOVING_KT at least
    ratio: float


def weigh_surges(traced):
    """The motion over each second of an object from the end of its first
    second on, against the speed the simulator reports for it meanwhile."""
    frames = traced.frames
    times = [f.time for f in frames]
    _, path = lf_path(frames)
    # The reported speed (its size: tail first it is negative) integrated
    # along the frames, metres; a step goes at the larger of the speeds at
    # its two ends, so that a start from standing (the speed set with the
    # first move) and a stop (set to 0 with the last) go at their speed.
    reported = [0.0] * len(frames)
    for i in range(1, len(frames)):
        speed = max(abs(frames[i - 1].airspeed), abs(frames[i].airspeed))
        reported[i] = reported[i - 1] + speed * trace_read.METRES_PER_SECOND_PER_KNOT * (times[i] - times[i - 1])
    weighed = []
    for i in range(1, len(frames)):
        a = lf_index_at_or_before(times, times[i] - SURGE_WINDOW_S)
        if a < 0 or times[a] - times[0] < SETTLE_SECONDS:
            continue
        span = times[i] - times[a]
        knots = (path[i] - path[a]) / span / trace_read.METRES_PER_SECOND_PER_KNOT
        told = max((reported[i] - reported[a]) / span / trace_read.METRES_PER_SECOND_PER_KNOT, MOVING_KT)
        weighed.append(Surge(frames[i].seconds, knots, told, knots / told))
    return weighed


def check_object(traced, ground, runways, list_limit, closed_after):
    frames = traced.frames
    figures = Figures(traced.object_id, traced.atc_id, len(frames))
    if not frames:
        return figures
    times = [f.time for f in frames]
    figures.first, figures.last = frames[0].seconds, frames[-1].seconds
    n = len(frames)
    steps, _ = lf_path(frames)

    # Index of the last airborne frame at or before each frame (-1: none), so
    # that "on the ground all the way from j to i" is last_air[i] < j.
    last_air = [-1] * n
    for i in range(n):
        last_air[i] = i if not frames[i].on_ground else (last_air[i - 1] if i else -1)

    def offend(kind, seconds, text):
        if len([o for o in figures.offenders if o[0] == kind]) < list_limit:
            figures.offenders.append((kind, seconds, text))

    # Steps against speed x frame time.
    for step in weigh_steps(traced, closed_after):
        if step.ratio > figures.step:
            figures.step, figures.step_at = step.ratio, step.seconds
        if step.ratio > STEP_LIMIT:
            made_up = f" ({step.made_up:.2f} m of it making up for the frames before)" if step.made_up > 0.0 else ""
            offend("step", step.seconds, f"step {step.metres:.2f} m{made_up} in {step.covered:.3f} s at a mean "
                   f"{step.speed / trace_read.METRES_PER_SECOND_PER_KNOT:.1f} kt: {step.ratio:.2f} x speed x time")
    # A second's motion against the speed the simulator reports.
    for surge in weigh_surges(traced):
        if surge.ratio > figures.surge:
            figures.surge, figures.surge_at = surge.ratio, surge.seconds
        if surge.ratio > STEP_LIMIT:
            offend("surge", surge.seconds, f"{surge.knots:.1f} kt along the path over {SURGE_WINDOW_S:g} s, "
                   f"reported {surge.reported:.1f} kt: {surge.ratio:.2f} x the reported speed")

    # Since it last stood still (or appeared), the object moved nose first:
    # tail first now it is no pushback.
    moved_nose_first = False
    last_step = times[0]
    for i in range(n):
        f = frames[i]
        t = times[i]
        if steps[i] >= STILL_STEP_M:
            last_step = t
        elif t - last_step >= REST_SECONDS:
            moved_nose_first = False
        # Wheels below the ground.
        height = f.altitude - f.cg_to_ground - ground
        figures.lowest = min(figures.lowest, height)
        if height < 0.0:
            if figures.below == 0:
                figures.below_at = f.seconds
            figures.below += 1
            offend("low", f.seconds, f"altitude {f.altitude:.1f} ft with the wheels {f.cg_to_ground:.1f} ft below "
                   f"it: {-height:.1f} ft below the ground")

        if not f.on_ground:
            moved_nose_first = True
            continue
        # Heading change per second on the ground.
        j = lf_index_at_or_after(times, t + TURN_WINDOW_S)
        if j < n and last_air[j] < i:
            rate = abs(fold_degrees(math.degrees(frames[j].heading - f.heading))) / (times[j] - t)
            if rate > figures.turn:
                figures.turn, figures.turn_at = rate, f.seconds
        # Heading against the direction of travel.
        a = lf_index_at_or_after(times, t - TRAVEL_WINDOW_S)
        b = lf_index_at_or_before(times, t + TRAVEL_WINDOW_S)
        if last_air[b] >= a or times[b] - times[a] < TRAVEL_WINDOW_S:
            continue
        fa, fb = frames[a], frames[b]
        if a >= i or b <= i:
            continue
        # Moving above 3 kt on both sides of the frame: a frame just before
        # a start or just after a stop stands.
        before = distance_m(fa.latitude, fa.longitude, f.latitude, f.longitude) / (t - times[a])
        after = distance_m(f.latitude, f.longitude, fb.latitude, fb.longitude) / (times[b] - t)
        knots = min(before, after) / trace_read.METRES_PER_SECOND_PER_KNOT
        if knots <= MOVING_KT:
            continue
        travel = bearing(fa.latitude, fa.longitude, fb.latitude, fb.longitude)
        off = abs(fold_degrees(math.degrees(f.heading - travel)))
        if off <= 90.0:
            moved_nose_first = True
            if off > figures.nose:
                figures.nose, figures.nose_at = off, f.seconds
            if off > HEADING_LIMIT_DEG:
                offend("nose", f.seconds, f"heading {math.degrees(f.heading):.1f}, travel "
                       f"{math.degrees(travel):.1f} at {knots:.1f} kt: nose {off:.1f} deg off the path")
            continue
        off = 180.0 - off
        if off > figures.tail:
            figures.tail, figures.tail_at = off, f.seconds
        if off > HEADING_LIMIT_DEG:
            offend("tail", f.seconds, f"heading {math.degrees(f.heading):.1f}, travel {math.degrees(travel):.1f} "
                   f"at {knots:.1f} kt backwards: tail {off:.1f} deg off the path")
        backwards = distance_m(fa.latitude, fa.longitude, fb.latitude, fb.longitude) / (
            times[b] - times[a]) / trace_read.METRES_PER_SECOND_PER_KNOT
        if backwards > figures.backwards:
            figures.backwards, figures.backwards_at = backwards, f.seconds
        if backwards > TAIL_FIRST_FASTEST_KT:
            offend("back", f.seconds, f"tail first at {backwards:.1f} kt, faster than a pushback "
                   f"({TAIL_FIRST_FASTEST_KT:g} kt)")
        if moved_nose_first:
            figures.unpushed += 1
            offend("unpushed", f.seconds, f"tail first at {backwards:.1f} kt after moving nose first without "
                   f"standing still for {REST_SECONDS:g} s: no pushback")

    # Lift-offs and touchdowns: on the ground, then airborne, and back.
    for i in range(1, n):
        if frames[i].on_ground == frames[i - 1].on_ground:
            continue
        if not frames[i].on_ground:
            figures.liftoffs.append(frames[i].seconds)
            continue
        t = times[i]
        a = lf_index_at_or_after(times, t - TOUCHDOWN_WINDOW_S)
        if a >= i:
            a = i - 1
        sink = -(frames[i].altitude - frames[a].altitude) / (t - times[a]) * 60.0
        touchdown = Touchdown(frames[i].seconds, sink)
        if runways:
            travel = bearing(frames[a].latitude, frames[a].longitude, frames[i].latitude, frames[i].longitude)
            if distance_m(frames[a].latitude, frames[a].longitude, frames[i].latitude, frames[i].longitude) < 1.0:
                travel = frames[i].heading
            touchdown.runway, touchdown.past_threshold_m = runway_position(
                runways, frames[i].latitude, frames[i].longitude, travel)
        figures.touchdowns.append(touchdown)
        if sink > TOUCHDOWN_LIMIT_FPM:
            offend("touchdown", frames[i].seconds, f"touchdown at {sink:.0f} fpm")
    return figures


def lf_number(value, digits=1, unit=""):
    if value is None or (isinstance(value, float) and math.isnan(value)):
        return "-"
    if math.isinf(value):
        return "inf"
    return f"{value:.{digits}f}{unit}"


def lf_at(value):
    return "" if math.isnan(value) else f" @{value:.1f}s"


def past_limits(figures):
    """The limits one object's figures pass, as texts."""
    out = []
    if figures.step > STEP_LIMIT:
        out.append(f"step {lf_number(figures.step, 2)} > {STEP_LIMIT}")
    if figures.surge > STEP_LIMIT:
        out.append(f"surge {lf_number(figures.surge, 2)} > {STEP_LIMIT}")
    if figures.nose > HEADING_LIMIT_DEG:
        out.append(f"nose {figures.nose:.1f} > {HEADING_LIMIT_DEG:.0f} deg")
    if figures.tail > HEADING_LIMIT_DEG:
        out.append(f"tail {figures.tail:.1f} > {HEADING_LIMIT_DEG:.0f} deg")
    if figures.backwards > TAIL_FIRST_FASTEST_KT:
        out.append(f"tail first at {figures.backwards:.1f} > {TAIL_FIRST_FASTEST_KT:g} kt")
    if figures.unpushed:
        out.append(f"{figures.unpushed} frames tail first with no pushback")
    for touchdown in figures.touchdowns:
        if touchdown.sink_fpm > TOUCHDOWN_LIMIT_FPM:
            out.append(f"touchdown {touchdown.sink_fpm:.0f} > {TOUCHDOWN_LIMIT_FPM:.0f} fpm")
    if figures.below:
        out.append(f"{figures.below} frames below the ground")
    return out


def report(all_figures, ground, path, required, out):
    """Prints the figures; true when they are all within their limits and
    the trace holds what `required` names ("landing", "takeoff")."""
    frames = sum(f.frames for f in all_figures)
    out.write(f"trace check: {path}: {len(all_figures)} objects, {frames} frames, ground elevation {ground:g} ft\n")
    out.write(f"limits: step and surge <= {STEP_LIMIT} x speed x time (after an object's first second), heading "
              f"within {HEADING_LIMIT_DEG:g} deg of travel on the ground above {MOVING_KT:g} kt, tail first only in a "
              f"pushback and at {TAIL_FIRST_FASTEST_KT:g} kt at most, touchdown sink <= {TOUCHDOWN_LIMIT_FPM:g} fpm, "
              f"no wheels below the ground\n")
    out.write(f"{'object':>6} {'aircraft':9} {'from':>6} {'to':>6} {'step':>13} {'surge':>13} {'turn deg/s':>15} "
              f"{'nose deg':>15} {'tail deg':>15} {'back kt':>15} {'lowest ft':>9} {'below':>5}  touchdowns (sink "
              f"fpm, runway, m past threshold), lift-offs\n")
    for f in all_figures:
        events = [f"{t.sink_fpm:.0f} fpm @{t.seconds:.1f}s"
                  + ("" if t.runway is None else f" {t.runway} {t.past_threshold_m:.0f} m" if t.runway
                     else " off the runways")
                  for t in f.touchdowns]
        events += [f"lift-off @{seconds:.1f}s" for seconds in f.liftoffs]
        out.write(f"{f.object_id:>6} {f.atc_id:9} {f.first:6.1f} {f.last:6.1f} "
                  f"{lf_number(f.step, 2) + lf_at(f.step_at):>13} {lf_number(f.surge, 2) + lf_at(f.surge_at):>13} "
                  f"{lf_number(f.turn) + lf_at(f.turn_at):>15} {lf_number(f.nose) + lf_at(f.nose_at):>15} "
                  f"{lf_number(f.tail) + lf_at(f.tail_at):>15} {lf_number(f.backwards) + lf_at(f.backwards_at):>15} "
                  f"{lf_number(f.lowest):>9} {f.below:>5}  {'; '.join(events) or '-'}\n")
    # Totals.
    step = max((f.step for f in all_figures), default=0.0)
    surge = max((f.surge for f in all_figures), default=0.0)
    turn = max((f.turn for f in all_figures), default=0.0)
    nose = max((f.nose for f in all_figures), default=0.0)
    tail = max((f.tail for f in all_figures), default=0.0)
    backwards = max((f.backwards for f in all_figures), default=0.0)
    touchdowns = [t for f in all_figures for t in f.touchdowns]
    liftoffs = sum(len(f.liftoffs) for f in all_figures)
    sink = max((t.sink_fpm for t in touchdowns), default=math.nan)
    pasts = [t.past_threshold_m for t in touchdowns if not math.isnan(t.past_threshold_m)]
    off_runway = sum(1 for t in touchdowns if t.runway == "")
    lowest = min((f.lowest for f in all_figures), default=math.nan)
    below = sum(f.below for f in all_figures)
    out.write(f"total: step {lf_number(step, 2)}, surge {lf_number(surge, 2)}, turn on the ground {lf_number(turn)} "
              f"deg/s, nose off the path {lf_number(nose)} deg, tail off the path {lf_number(tail)} deg, tail first at "
              f"{lf_number(backwards)} kt at most, {len(touchdowns)} touchdowns (largest sink {lf_number(sink, 0)} fpm")
    if pasts:
        out.write(f", {min(pasts):.0f}-{max(pasts):.0f} m past the threshold")
    if off_runway:
        out.write(f", {off_runway} off the runways")
    out.write(f"), {liftoffs} lift-offs, wheels at least {lf_number(lowest)} ft above the ground, {below} frames "
              f"below it\n")
    failed = False
    for f in all_figures:
        reasons = past_limits(f)
        if reasons:
            failed = True
            out.write(f"PAST A LIMIT: {f.object_id} {f.atc_id}: {', '.join(reasons)}\n")
        for kind, seconds, text in f.offenders:
            out.write(f"  {f.object_id} {f.atc_id} {seconds:.3f}s {kind}: {text}\n")
    # A check must see what it limits: a run meant to hold a landing or a
    # take-off that holds none fails.
    for what, count in (("landing", len(touchdowns)), ("takeoff", liftoffs)):
        if what in required and count == 0:
            failed = True
            out.write(f"MISSING: no {'touchdown' if what == 'landing' else 'lift-off'} in the trace\n")
    out.write("trace check: " + ("figures past their limits\n" if failed else "all figures within their limits\n"))
    return not failed


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("trace")
    parser.add_argument("--ground", type=float, help="ground elevation in ft")
    parser.add_argument("--sim-scenario", help="scenario file of the simulated simulator (its terrainElevation)")
    parser.add_argument("--runways", help="text file with 'runway NAME LAT LON LAT LON' lines")
    parser.add_argument("--list", type=int, default=0, metavar="N", help="print up to N frames past each limit")
    parser.add_argument("--require-landing", action="store_true", help="fail when the trace holds no touchdown")
    parser.add_argument("--require-takeoff", action="store_true", help="fail when the trace holds no lift-off")
    args = parser.parse_args(argv[1:])
    try:
        if args.ground is not None:
            ground = args.ground
        elif args.sim_scenario:
            ground = trace_read.read_ground_elevation(args.sim_scenario)
        else:
            ground = 83.0
        runways = trace_read.read_runways(args.runways) if args.runways else []
        objects = trace_read.read_trace(args.trace)
    except (OSError, ValueError, trace_read.TraceError) as error:
        sys.stderr.write(f"trace_check.py: {error}\n")
        return 2
    required = {what for what, wanted in (("landing", args.require_landing), ("takeoff", args.require_takeoff))
                if wanted}
    closed_after = motion_end(objects)
    all_figures = [check_object(o, ground, runways, args.list, closed_after) for o in objects]
    return 0 if report(all_figures, ground, args.trace, required, sys.stdout) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
