#!/usr/bin/env python3
"""Checks the simulated simulator's trace of AI positions for motion that no
real aircraft makes, and prints its figures per aircraft and in total.

Usage: trace_check.py TRACE [--ground FT | --sim-scenario SIM_JSON]
                            [--runways FILE] [--list N]

Figures, per traced object:
  step      the largest step between two frames (position and altitude)
            relative to speed x frame time, from the end of the object's
            first second on; the speed is the object's mean speed along its
            path over the second before the step or over the second after it,
            whichever is larger (the step itself left out). Steps under 2 cm
            are not weighed (a standing object). The time of a step takes in
            the frames without a move right before it (a late update) and
            right after it (a late frame, then frames run at once), up to
            0.25 s more than one frame.
  turn      the largest heading change per second on the ground (over 1 s).
  nose      the largest difference between heading and direction of travel
            while the object moves forward on the ground above 3 kt (the
            travel direction over the second around the frame, the speed
            above 3 kt over both its halves).
  tail      the same while it moves backwards (a pushback, tail first).
  touchdown each change from airborne to on the ground: the sink rate over
            the second before it (fpm) and, with --runways, the distance past
            the threshold of the runway it lies on.
  low       the lowest altitude above the ground elevation (ft), and how many
            frames lie below it.

Limits (exit code 1 when one is passed; 2 when the trace cannot be read):
  step <= 1.5, nose and tail <= 10 deg, touchdown sink <= 600 fpm, no frame
  below the ground elevation.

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

STEP_LIMIT = 1.5
HEADING_LIMIT_DEG = 10.0
TOUCHDOWN_LIMIT_FPM = 600.0
MOVING_KT = 3.0
SETTLE_SECONDS = 1.0  # the first second of an object is not weighed for steps
SPEED_WINDOW_S = 1.0  # each side of a frame
TRAVEL_WINDOW_S = 0.5  # each side of a frame
TURN_WINDOW_S = 1.0
TOUCHDOWN_WINDOW_S = 1.0
STILL_STEP_M = 0.02
LATE_SECONDS = 0.25  # the most a late update or a late frame may cover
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
    turn: float = 0.0
    turn_at: float = math.nan
    nose: float = 0.0
    nose_at: float = math.nan
    tail: float = 0.0
    tail_at: float = math.nan
    touchdowns: list = field(default_factory=list)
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


def weigh_steps(traced):
    """Each step of an object from its first second on, against its speed x
    the time the step covers."""
    frames = traced.frames
    times = [f.seconds for f in frames]
    n = len(frames)
    steps, path = lf_path(frames)
    weighed = []
    for i in range(1, n):
        t = times[i]
        if t - times[0] < SETTLE_SECONDS or steps[i] < STILL_STEP_M:
            continue
        dt = t - times[i - 1]
        # A late update (frames without a move, then one that makes up for
        # them) or a late frame (one frame with the moves of two, then frames
        # run at once without a move) is no jump: the step covers the time of
        # those frames, up to LATE_SECONDS.
        start = i - 1
        while start >= 1 and steps[start] < STILL_STEP_M and t - times[start - 1] <= dt + LATE_SECONDS:
            start -= 1
        end = i
        while end + 1 < n and steps[end + 1] < STILL_STEP_M and times[end + 1] - times[start] <= dt + LATE_SECONDS:
            end += 1
        covered = times[end] - times[start]
        # The mean speed over the second before this step and over the second
        # after it, the step itself left out; the larger counts, so that a
        # start from standing is no jump.
        a = lf_index_at_or_after(times, t - dt - SPEED_WINDOW_S)
        b = lf_index_at_or_before(times, t + SPEED_WINDOW_S)
        before = (path[i - 1] - path[a]) / (times[i - 1] - times[a]) if i - 1 > a else 0.0
        after = (path[b] - path[i]) / (times[b] - t) if b > i else 0.0
        speed = max(before, after)
        ratio = steps[i] / (speed * covered) if speed * covered > 0.0 else math.inf
        weighed.append(Step(t, steps[i], covered, speed, ratio))
    return weighed


def clock_hitches(weighed_by_object):
    """Frames at which every moving object made the same too long step: the
    simulator's clock stood still while the world went on (a simulator that
    could not keep its frame rate), no jump of any one aircraft. Seconds of
    the frame -> how many frames' worth the objects moved. Needs two moving
    objects at least; one alone is weighed as it is."""
    at = {}
    for weighed in weighed_by_object:
        for step in weighed:
            if step.speed >= MOVING_KT * trace_read.METRES_PER_SECOND_PER_KNOT and math.isfinite(step.ratio):
                at.setdefault(round(step.seconds, 3), []).append(step.ratio)
    hitches = {}
    for seconds, ratios in at.items():
        if len(ratios) < 2:
            continue
        ratios.sort()
        middle = len(ratios) // 2
        median = ratios[middle] if len(ratios) % 2 else (ratios[middle - 1] + ratios[middle]) / 2.0
        if median > STEP_LIMIT:
            hitches[seconds] = median
    return hitches


def check_object(traced, weighed, hitches, ground, runways, list_limit):
    frames = traced.frames
    figures = Figures(traced.object_id, traced.atc_id, len(frames))
    if not frames:
        return figures
    times = [f.seconds for f in frames]
    figures.first, figures.last = times[0], times[-1]
    n = len(frames)

    # Index of the last airborne frame at or before each frame (-1: none), so
    # that "on the ground all the way from j to i" is last_air[i] < j.
    last_air = [-1] * n
    for i in range(n):
        last_air[i] = i if not frames[i].on_ground else (last_air[i - 1] if i else -1)

    def offend(kind, seconds, text):
        if len([o for o in figures.offenders if o[0] == kind]) < list_limit:
            figures.offenders.append((kind, seconds, text))

    # Steps against speed x frame time.
    for step in weighed:
        hitch = hitches.get(round(step.seconds, 3), 1.0)
        ratio = step.ratio / hitch
        if ratio > figures.step:
            figures.step, figures.step_at = ratio, step.seconds
        if ratio > STEP_LIMIT:
            offend("step", step.seconds, f"step {step.metres:.2f} m in {step.covered:.3f} s at a mean "
                   f"{step.speed / trace_read.METRES_PER_SECOND_PER_KNOT:.1f} kt: {ratio:.2f} x speed x time"
                   + (f" (the simulator's clock hitched: {hitch:.1f} frames' worth)" if hitch != 1.0 else ""))

    for i in range(n):
        f = frames[i]
        t = times[i]
        # Below the ground.
        height = f.altitude - ground
        figures.lowest = min(figures.lowest, height)
        if height < 0.0:
            if figures.below == 0:
                figures.below_at = t
            figures.below += 1
            offend("low", t, f"altitude {f.altitude:.1f} ft, {-height:.1f} ft below the ground")

        if not f.on_ground:
            continue
        # Heading change per second on the ground.
        j = lf_index_at_or_after(times, t + TURN_WINDOW_S)
        if j < n and last_air[j] < i:
            rate = abs(fold_degrees(math.degrees(frames[j].heading - f.heading))) / (times[j] - t)
            if rate > figures.turn:
                figures.turn, figures.turn_at = rate, t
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
            if off > figures.nose:
                figures.nose, figures.nose_at = off, t
            if off > HEADING_LIMIT_DEG:
                offend("nose", t, f"heading {math.degrees(f.heading):.1f}, travel {math.degrees(travel):.1f} "
                       f"at {knots:.1f} kt: nose {off:.1f} deg off the path")
        else:
            off = 180.0 - off
            if off > figures.tail:
                figures.tail, figures.tail_at = off, t
            if off > HEADING_LIMIT_DEG:
                offend("tail", t, f"heading {math.degrees(f.heading):.1f}, travel {math.degrees(travel):.1f} "
                       f"at {knots:.1f} kt backwards: tail {off:.1f} deg off the path")

    # Touchdowns: airborne, then on the ground.
    for i in range(1, n):
        if not frames[i].on_ground or frames[i - 1].on_ground:
            continue
        t = times[i]
        a = lf_index_at_or_after(times, t - TOUCHDOWN_WINDOW_S)
        if a >= i:
            a = i - 1
        sink = -(frames[i].altitude - frames[a].altitude) / (t - times[a]) * 60.0
        touchdown = Touchdown(t, sink)
        if runways:
            travel = bearing(frames[a].latitude, frames[a].longitude, frames[i].latitude, frames[i].longitude)
            if distance_m(frames[a].latitude, frames[a].longitude, frames[i].latitude, frames[i].longitude) < 1.0:
                travel = frames[i].heading
            touchdown.runway, touchdown.past_threshold_m = runway_position(
                runways, frames[i].latitude, frames[i].longitude, travel)
        figures.touchdowns.append(touchdown)
        if sink > TOUCHDOWN_LIMIT_FPM:
            offend("touchdown", t, f"touchdown at {sink:.0f} fpm")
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
    if figures.nose > HEADING_LIMIT_DEG:
        out.append(f"nose {figures.nose:.1f} > {HEADING_LIMIT_DEG:.0f} deg")
    if figures.tail > HEADING_LIMIT_DEG:
        out.append(f"tail {figures.tail:.1f} > {HEADING_LIMIT_DEG:.0f} deg")
    for touchdown in figures.touchdowns:
        if touchdown.sink_fpm > TOUCHDOWN_LIMIT_FPM:
            out.append(f"touchdown {touchdown.sink_fpm:.0f} > {TOUCHDOWN_LIMIT_FPM:.0f} fpm")
    if figures.below:
        out.append(f"{figures.below} frames below the ground")
    return out


def report(all_figures, hitches, ground, path, out):
    frames = sum(f.frames for f in all_figures)
    out.write(f"trace check: {path}: {len(all_figures)} objects, {frames} frames, ground elevation {ground:g} ft\n")
    out.write(f"limits: step <= {STEP_LIMIT} x speed x frame time (after an object's first second), heading "
              f"within {HEADING_LIMIT_DEG:g} deg of travel on the ground above {MOVING_KT:g} kt, touchdown sink "
              f"<= {TOUCHDOWN_LIMIT_FPM:g} fpm, nothing below the ground\n")
    out.write(f"{'object':>6} {'aircraft':9} {'from':>6} {'to':>6} {'step':>13} {'turn deg/s':>15} "
              f"{'nose deg':>15} {'tail deg':>15} {'lowest ft':>9} {'below':>5}  touchdowns (sink fpm, runway, m past "
              f"threshold)\n")
    for f in all_figures:
        touchdowns = "; ".join(
            f"{t.sink_fpm:.0f} fpm @{t.seconds:.1f}s"
            + ("" if t.runway is None else f" {t.runway} {t.past_threshold_m:.0f} m" if t.runway else " off the runways")
            for t in f.touchdowns) or "-"
        out.write(f"{f.object_id:>6} {f.atc_id:9} {f.first:6.1f} {f.last:6.1f} "
                  f"{lf_number(f.step, 2) + lf_at(f.step_at):>13} {lf_number(f.turn) + lf_at(f.turn_at):>15} "
                  f"{lf_number(f.nose) + lf_at(f.nose_at):>15} {lf_number(f.tail) + lf_at(f.tail_at):>15} "
                  f"{lf_number(f.lowest):>9} {f.below:>5}  {touchdowns}\n")
    # Totals.
    step = max((f.step for f in all_figures), default=0.0)
    turn = max((f.turn for f in all_figures), default=0.0)
    nose = max((f.nose for f in all_figures), default=0.0)
    tail = max((f.tail for f in all_figures), default=0.0)
    touchdowns = [t for f in all_figures for t in f.touchdowns]
    sink = max((t.sink_fpm for t in touchdowns), default=math.nan)
    pasts = [t.past_threshold_m for t in touchdowns if not math.isnan(t.past_threshold_m)]
    off_runway = sum(1 for t in touchdowns if t.runway == "")
    lowest = min((f.lowest for f in all_figures), default=math.nan)
    below = sum(f.below for f in all_figures)
    out.write(f"total: step {lf_number(step, 2)}, turn on the ground {lf_number(turn)} deg/s, nose off the path "
              f"{lf_number(nose)} deg, tail off the path {lf_number(tail)} deg, {len(touchdowns)} touchdowns "
              f"(largest sink {lf_number(sink, 0)} fpm")
    if pasts:
        out.write(f", {min(pasts):.0f}-{max(pasts):.0f} m past the threshold")
    if off_runway:
        out.write(f", {off_runway} off the runways")
    out.write(f"), lowest {lf_number(lowest)} ft above the ground, {below} frames below it\n")
    if hitches:
        worst = max(hitches, key=hitches.get)
        out.write(f"simulator clock hitches (every moving object stepped alike, weighed by that): {len(hitches)} "
                  f"frames, the largest {hitches[worst]:.1f} frames' worth @{worst:.1f}s\n")
    failed = False
    for f in all_figures:
        reasons = past_limits(f)
        if reasons:
            failed = True
            out.write(f"PAST A LIMIT: {f.object_id} {f.atc_id}: {', '.join(reasons)}\n")
        for kind, seconds, text in f.offenders:
            out.write(f"  {f.object_id} {f.atc_id} {seconds:.3f}s {kind}: {text}\n")
    out.write("trace check: " + ("figures past their limits\n" if failed else "all figures within their limits\n"))
    return not failed


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("trace")
    parser.add_argument("--ground", type=float, help="ground elevation in ft")
    parser.add_argument("--sim-scenario", help="scenario file of the simulated simulator (its terrainElevation)")
    parser.add_argument("--runways", help="text file with 'runway NAME LAT LON LAT LON' lines")
    parser.add_argument("--list", type=int, default=0, metavar="N", help="print up to N frames past each limit")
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
    weighed = [weigh_steps(o) for o in objects]
    hitches = clock_hitches(weighed)
    all_figures = [check_object(o, w, hitches, ground, runways, args.list) for o, w in zip(objects, weighed)]
    return 0 if report(all_figures, hitches, ground, args.trace, sys.stdout) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
