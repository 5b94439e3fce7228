#!/usr/bin/env python3
"""Builds a traffic scenario for halcyra-standin from a readable description.

    tools/scenario/make_scenario.py tools/scenario/egll.txt tools/scenario/egll.json

The description (see egll.txt for a full one) names the airport, its ground
points, apron lanes, stands and runways, then each flight in a few words:
arrivals fly an ILS approach, land, vacate and taxi to a stand; departures
push back, taxi, line up, take off and climb out; overflights follow a path at
one altitude. This script turns that into the timed tracks of the scenario
file, with turns rounded off and every time fitting the speeds, so that the
stand-in's playback moves each aircraft as a real one would.

Standard library only.
"""

import json
import math
import sys

EARTH_RADIUS = 6371008.8  # m, mean radius
NM = 1852.0  # m
KT = NM / 3600.0  # m/s per knot
FT = 0.3048  # m
GRAVITY = 9.80665
GLIDE_SLOPE = math.radians(3.0)
THRESHOLD_HEIGHT = 50.0  # ft above the runway when crossing the threshold
TOUCHDOWN_DISTANCE = 400.0  # m past the threshold
STAND_DISTANCE = 55.0  # m from the lane's centre line to the stand
TAXI_SPEED = 15.0  # kt
LANE_SPEED = 7.0  # kt, on the last stretch into a stand
PUSH_SPEED = 3.0  # kt
TAXI_TURN_RADIUS = 30.0  # m
PUSH_TURN_RADIUS = 22.0  # m
AIR_BANK = math.radians(25.0)
ENGINE_START = 40.0  # s between the end of the push and the start of the taxi
LINE_UP_WAIT = 15.0  # s on the runway before the take-off roll

# Performance by ADS-B emitter category: approach speed, rotation speed and
# the take-off roll to rotation, kt and m.
PERFORMANCE = {
    "A1": (80.0, 70.0, 500.0),
    "A2": (120.0, 115.0, 1000.0),
    "A3": (138.0, 145.0, 1700.0),
    "A4": (140.0, 150.0, 2000.0),
    "A5": (150.0, 165.0, 2600.0),
}


class DescriptionError(Exception):
    pass


# --- geometry ---------------------------------------------------------------


class Plane:
    """A flat map around the airport: x east, y north, metres. Good to well
    under a metre across the few tens of kilometres a scenario spans."""

    def __init__(self, lat, lon):
        self.lat0 = lat
        self.lon0 = lon
        self.scale = math.radians(1.0) * EARTH_RADIUS
        self.cos0 = math.cos(math.radians(lat))

    def xy(self, lat, lon):
        return ((lon - self.lon0) * self.scale * self.cos0, (lat - self.lat0) * self.scale)

    def latlon(self, x, y):
        return (self.lat0 + y / self.scale, self.lon0 + x / (self.scale * self.cos0))


def bearing(dx, dy):
    return math.degrees(math.atan2(dx, dy)) % 360.0


def direction(degrees):
    return (math.sin(math.radians(degrees)), math.cos(math.radians(degrees)))


def offset(point, degrees, distance):
    dx, dy = direction(degrees)
    return (point[0] + dx * distance, point[1] + dy * distance)


def turn_radius(speed_kt):
    speed = speed_kt * KT
    return speed * speed / (GRAVITY * math.tan(AIR_BANK))


def round_corners(vertices):
    """vertices: [(x, y, radius)], the radius of the turn at that corner.
    Returns [(x, y, track)] along the path, corners replaced by arcs."""
    if len(vertices) < 2:
        raise DescriptionError("a path needs two points")
    out = []

    def add(x, y, track):
        if out and math.hypot(x - out[-1][0], y - out[-1][1]) < 0.01:
            out[-1] = (x, y, track)
        else:
            out.append((x, y, track))

    first, second = vertices[0], vertices[1]
    add(first[0], first[1], bearing(second[0] - first[0], second[1] - first[1]))
    for i in range(1, len(vertices) - 1):
        a, b, c = vertices[i - 1], vertices[i], vertices[i + 1]
        track_in = bearing(b[0] - a[0], b[1] - a[1])
        track_out = bearing(c[0] - b[0], c[1] - b[1])
        turn = (track_out - track_in + 180.0) % 360.0 - 180.0
        if abs(turn) < 1.0 or b[2] <= 0.0:
            add(b[0], b[1], track_out)
            continue
        half = math.tan(math.radians(abs(turn)) / 2.0)
        tangent = min(b[2] * half, 0.45 * math.hypot(b[0] - a[0], b[1] - a[1]),
                      0.45 * math.hypot(c[0] - b[0], c[1] - b[1]))
        radius = tangent / half
        start = offset(b, track_in + 180.0, tangent)
        side = 1.0 if turn > 0 else -1.0  # right turns bend clockwise
        centre = offset(start, track_in + 90.0 * side, radius)
        steps = max(1, math.ceil(abs(turn) / 10.0))
        for k in range(steps + 1):
            track = track_in + turn * k / steps
            x, y = offset(centre, track - 90.0 * side, radius)
            add(x, y, track % 360.0)
    last, before = vertices[-1], vertices[-2]
    add(last[0], last[1], bearing(last[0] - before[0], last[1] - before[1]))
    return out


class Route:
    """A path with its along-track distances."""

    def __init__(self, points):
        self.points = points
        self.distances = [0.0]
        for a, b in zip(points, points[1:]):
            self.distances.append(self.distances[-1] + math.hypot(b[0] - a[0], b[1] - a[1]))
        self.length = self.distances[-1]

    def at(self, s):
        """Position and track at distance s along the route."""
        s = min(max(s, 0.0), self.length)
        for i in range(1, len(self.points)):
            if s <= self.distances[i] or i == len(self.points) - 1:
                a, b = self.points[i - 1], self.points[i]
                span = self.distances[i] - self.distances[i - 1]
                f = 0.0 if span <= 0.0 else (s - self.distances[i - 1]) / span
                turn = (b[2] - a[2] + 180.0) % 360.0 - 180.0
                return (a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f, (a[2] + turn * f) % 360.0)
        return self.points[-1]


def profile(breakpoints, s):
    """Piecewise linear value at s from [(s, value)] sorted by s."""
    if s <= breakpoints[0][0]:
        return breakpoints[0][1]
    for (s1, v1), (s2, v2) in zip(breakpoints, breakpoints[1:]):
        if s <= s2:
            return v1 if s2 == s1 else v1 + (v2 - v1) * (s - s1) / (s2 - s1)
    return breakpoints[-1][1]


def slope(breakpoints, s):
    """Rate of change of a profile just after s; 0 outside its breakpoints."""
    for (s1, v1), (s2, v2) in zip(breakpoints, breakpoints[1:]):
        if s1 <= s < s2:
            return (v2 - v1) / (s2 - s1)
    return 0.0


# --- flights ----------------------------------------------------------------


class Sample:
    def __init__(self, t, x, y, alt, gs, trk, vs, gnd, hdg):
        self.t, self.x, self.y, self.alt, self.gs = t, x, y, alt, gs
        self.trk, self.vs, self.gnd, self.hdg = trk, vs, gnd, hdg
        self.mark = None


def fly(route, speeds, altitudes, ground_until=None, ground_from=None, reverse=False, marks=()):
    """Samples along a route; speeds and altitudes are [(s, value)] profiles
    (kt, ft). On the ground before ground_until or from ground_from (m).
    Times start at 0 and fit the speeds: each step takes its length over its
    mean speed. marks: [(name, s)] for samples to find again."""
    stops = set(route.distances)
    stops.update(s for s, _ in speeds if 0.0 <= s <= route.length)
    stops.update(s for s, _ in altitudes if 0.0 <= s <= route.length)
    for _, s in marks:
        stops.add(s)
    for limit in (ground_until, ground_from):
        if limit is not None:
            stops.add(min(max(limit, 0.0), route.length))
    samples = []
    t = 0.0
    previous = None
    for s in sorted(stops):
        gs = profile(speeds, s)
        if previous is not None:
            ds = s - previous[0]
            if ds < 0.05:
                continue
            mean = (gs + previous[1]) / 2.0 * KT
            if mean <= 0.0:
                raise DescriptionError("a route stretch has no speed to cover it")
            t += ds / mean
        x, y, trk = route.at(s)
        on_ground = (ground_until is not None and s <= ground_until) or (ground_from is not None and s >= ground_from)
        alt = profile(altitudes, s)
        vs = 0.0 if on_ground else slope(altitudes, s) * gs * KT * 60.0  # ft/m × m/s → ft/min
        hdg = (trk + 180.0) % 360.0 if reverse else trk
        samples.append(Sample(t, x, y, alt, gs, trk, vs, on_ground, hdg))
        for name, at in marks:
            if abs(at - s) < 0.05:
                samples[-1].mark = name
        previous = (s, gs)
    return samples


def then(track, samples, pause=0.0):
    """Appends samples to a track after a pause at its last sample.

    At rest the track reads as the heading; where motion starts or ends along
    another track (a push back), the track turns within a second at rest."""
    if not track:
        track.extend(samples)
        return

    def rest(after, trk):
        last = track[-1]
        track.append(Sample(last.t + after, last.x, last.y, last.alt, 0.0, trk, 0.0, last.gnd, last.hdg))

    if pause > 0.0:
        if abs((track[-1].trk - track[-1].hdg + 180.0) % 360.0 - 180.0) > 1.0:
            rest(min(1.0, pause / 2.0), track[-1].hdg)
            pause -= min(1.0, pause / 2.0)
        rest(pause, track[-1].hdg)
    if not samples:
        return
    if track[-1].gs == 0.0 and abs((samples[0].trk - track[-1].trk + 180.0) % 360.0 - 180.0) > 1.0:
        rest(1.0, samples[0].trk)
    last = track[-1]
    start = last.t
    coincident = math.hypot(samples[0].x - last.x, samples[0].y - last.y) < 0.5
    for sample in samples[1:] if coincident else samples:
        sample.t += start
        track.append(sample)


def frange(start, stop, step):
    value = start
    while value < stop:
        yield value
        value += step


def shift(track, seconds):
    for sample in track:
        sample.t += seconds


def marked(track, name):
    for sample in track:
        if sample.mark == name:
            return sample
    raise DescriptionError(f"internal: no sample marked {name}")


# --- the description --------------------------------------------------------


def logical_lines(text):
    """Lines without comments; an indented line continues the one above."""
    lines = []
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.split("#", 1)[0].rstrip()
        if not line.strip():
            continue
        if raw[0] in " \t" and lines:
            lines[-1] = (lines[-1][0], lines[-1][1] + " " + line.strip())
        else:
            lines.append((number, line.strip()))
    return lines


def keyed(words, arities, line):
    """Reads 'key value...' pairs; arities says how many values each key has."""
    values = {}
    i = 0
    while i < len(words):
        key = words[i]
        if key not in arities:
            raise DescriptionError(f"line {line}: unknown word \"{key}\"")
        count = arities[key]
        if count < 0:  # all the rest
            values[key] = words[i + 1:]
            break
        if i + count >= len(words):
            raise DescriptionError(f"line {line}: \"{key}\" wants {count} value(s)")
        values[key] = words[i + 1:i + 1 + count] if count > 1 else words[i + 1]
        i += 1 + count
    return values


def split_route(tokens, words, line):
    """The node names after "route", then the keyed words that follow them."""
    for i, token in enumerate(tokens):
        if token in words:
            return tokens[:i], keyed(tokens[i:], words, line)
    return tokens, {}


def number(text, line, what):
    try:
        return float(text)
    except ValueError:
        raise DescriptionError(f"line {line}: {what} \"{text}\" is not a number") from None


# How many words each entry takes before its keyed ones (or at all).
LEADING_WORDS = {"airport": 1, "start": 1, "account": 1, "node": 3, "lane": 2, "stand": 1, "runway": 5,
                 "arrival": 1, "departure": 1, "overflight": 1, "parked": 1}

IDENTITY = {"hex": 1, "type": 1, "reg": 1, "from": 1, "to": 1, "cat": 1, "provider": 1, "source": 1}


class Description:
    def __init__(self, text):
        self.airport = None
        self.start = 0.0
        self.account = "professional"
        self.nodes = {}
        self.lanes = {}
        self.stands = {}
        self.runways = {}
        self.flights = []
        self.parked = []
        for line, content in logical_lines(text):
            words = content.split()
            kind, rest = words[0], words[1:]
            if len(rest) < LEADING_WORDS.get(kind, 0):
                raise DescriptionError(f"line {line}: {kind} wants {LEADING_WORDS[kind]} word(s) after it")
            if kind == "airport":
                v = keyed(rest[1:], {"lat": 1, "lon": 1, "elevation": 1, "qnh": 1, "metar": 1}, line)
                self.airport = {"icao": rest[0], "latitude": number(v["lat"], line, "lat"),
                                "longitude": number(v["lon"], line, "lon"),
                                "elevation": number(v.get("elevation", "0"), line, "elevation"),
                                "qnh": int(number(v.get("qnh", "1013"), line, "qnh")),
                                "metar": v.get("metar", rest[0])}
                self.plane = Plane(self.airport["latitude"], self.airport["longitude"])
            elif self.airport is None:
                raise DescriptionError(f"line {line}: the airport comes first")
            elif kind == "start":
                self.start = number(rest[0], line, "start")
            elif kind == "account":
                self.account = rest[0]
            elif kind == "node":
                self.nodes[rest[0]] = self.plane.xy(number(rest[1], line, "lat"), number(rest[2], line, "lon"))
            elif kind == "lane":
                self.lanes[rest[0]] = self.plane.xy(self.airport["latitude"], number(rest[1], line, "lon"))[0]
            elif kind == "stand":
                self.add_stand(rest, line)
            elif kind == "runway":
                threshold = self.plane.xy(number(rest[1], line, "lat"), number(rest[2], line, "lon"))
                far_end = self.plane.xy(number(rest[3], line, "lat"), number(rest[4], line, "lon"))
                self.runways[rest[0]] = (threshold, bearing(far_end[0] - threshold[0], far_end[1] - threshold[1]))
            elif kind in ("arrival", "departure", "overflight"):
                self.flights.append((kind, rest, line))
            elif kind == "parked":
                self.parked.append((rest, line))
            else:
                raise DescriptionError(f"line {line}: unknown entry \"{kind}\"")
        if self.airport is None:
            raise DescriptionError("no airport")

    def add_stand(self, rest, line):
        v = keyed(rest[1:], {"lane": 1, "lat": 1, "face": 1}, line)
        if v.get("lane") not in self.lanes:
            raise DescriptionError(f"line {line}: stand {rest[0]} wants a known lane")
        lane_x = self.lanes[v["lane"]]
        y = self.plane.xy(number(v["lat"], line, "lat"), self.airport["longitude"])[1]
        face = {"east": 90.0, "west": 270.0}.get(v.get("face"))
        if face is None:
            raise DescriptionError(f"line {line}: stand {rest[0]} faces east or west")
        lead_in = (lane_x, y)
        self.stands[rest[0]] = {"lead_in": lead_in, "position": offset(lead_in, face, STAND_DISTANCE), "face": face}

    def node(self, name, line):
        if name in self.nodes:
            return self.nodes[name]
        raise DescriptionError(f"line {line}: unknown node \"{name}\"")

    def stand(self, name, line):
        if name in self.stands:
            return self.stands[name]
        raise DescriptionError(f"line {line}: unknown stand \"{name}\"")

    def runway(self, name, line):
        if name in self.runways:
            return self.runways[name]
        raise DescriptionError(f"line {line}: unknown runway \"{name}\"")

    @property
    def elevation(self):
        return self.airport["elevation"]


def require(values, keys, line, who):
    for key in keys:
        if key not in values:
            raise DescriptionError(f"line {line}: {who} wants \"{key}\"")


def identity(rest, values, line):
    category = values.get("cat", "A3")
    if category not in PERFORMANCE:
        raise DescriptionError(f"line {line}: category {category} is not one of {sorted(PERFORMANCE)}")
    for key in ("hex", "type"):
        if key not in values:
            raise DescriptionError(f"line {line}: {rest[0]} wants \"{key}\"")
    who = {"hexId": values["hex"], "callsign": rest[0], "type": values["type"],
           "registration": values.get("reg", ""), "origin": values.get("from", ""),
           "destination": values.get("to", ""), "category": category}
    # The service's data provider and kind of report, when not ADS-B by
    # provider X.
    for key in ("provider", "source"):
        if key in values:
            who[key] = values[key]
    return who


def taxi_route(points):
    return [(x, y, TAXI_TURN_RADIUS) for x, y in points]


def arrival(d, rest, line):
    words = {"stand": 1, "stay": 1}
    v = keyed(rest[1:], dict(IDENTITY, touchdown=1, runway=1, final=1, intercept=1, exit=2, route=-1, **words), line)
    route_tokens, tail = split_route(v.get("route", []), words, line)
    v.update(tail)
    require(v, ("touchdown", "runway", "exit", "stand"), line, rest[0])
    who = identity(rest, v, line)
    who["destination"] = who["destination"] or d.airport["icao"]
    vapp = PERFORMANCE[who["category"]][0]
    threshold, rwy = d.runway(v["runway"], line)
    final = number(v.get("final", "10"), line, "final") * NM
    intercept = number(v.get("intercept", "0"), line, "intercept")
    exit_at, exit_node = number(v["exit"][0], line, "exit"), d.node(v["exit"][1], line)
    stand = d.stand(v.get("stand"), line)

    join = offset(threshold, rwy + 180.0, final)
    begin = offset(join, rwy + intercept + 180.0, 4.0 * NM)
    touchdown = offset(threshold, rwy, TOUCHDOWN_DISTANCE)
    vacate = offset(threshold, rwy, exit_at)
    air_radius = turn_radius(180.0)
    vertices = [(begin[0], begin[1], 0.0), (join[0], join[1], air_radius), (threshold[0], threshold[1], 0.0),
                (touchdown[0], touchdown[1], 0.0), (vacate[0], vacate[1], 150.0),
                (exit_node[0], exit_node[1], TAXI_TURN_RADIUS)]
    vertices += taxi_route(d.node(name, line) for name in route_tokens)
    vertices += [(stand["lead_in"][0], stand["lead_in"][1], TAXI_TURN_RADIUS), (*stand["position"], 0.0)]
    route = Route(round_corners(vertices))

    def along(point):
        """Distance along the route of the route point nearest `point`."""
        best = min(range(len(route.points)),
                   key=lambda i: math.hypot(route.points[i][0] - point[0], route.points[i][1] - point[1]))
        return route.distances[best]

    s_threshold = along(threshold)
    s_touchdown = along(touchdown)
    s_vacate = along(vacate)
    s_lead_in = along(stand["lead_in"])
    end = route.length

    def glide(s):  # ft on the glide slope, s before the threshold
        return d.elevation + THRESHOLD_HEIGHT + (s_threshold - s) * math.tan(GLIDE_SLOPE) / FT

    s_join = max(s_threshold - final, 0.0)
    speeds = [(0.0, 180.0), (s_threshold - 5.0 * NM, 180.0), (s_threshold - 4.0 * NM, vapp), (s_threshold, vapp),
              (s_touchdown, vapp - 5.0), (s_vacate, 30.0), (s_vacate + 120.0, TAXI_SPEED),
              (s_lead_in - 60.0, TAXI_SPEED), (s_lead_in, LANE_SPEED), (end - 8.0, 3.0), (end, 0.0)]
    speeds = sorted(speeds)
    altitudes = [(0.0, glide(s_join)), (s_join, glide(s_join)), (s_threshold, glide(s_threshold)),
                 (s_touchdown, d.elevation), (end, d.elevation)]
    track = fly(route, speeds, altitudes, ground_from=s_touchdown, marks=[("touchdown", s_touchdown)])
    shift(track, number(v["touchdown"], line, "touchdown") - marked(track, "touchdown").t)
    then(track, [], pause=number(v.get("stay", "120"), line, "stay"))
    return who, track


def departure(d, rest, line):
    v = keyed(rest[1:], dict(IDENTITY, appear=1, push=1, stand=1, pushto=1, route=-1), line)
    words = {"holding": 1, "runway": 1, "takeoff": 1, "turn": 1, "heading": 1, "until": 1}
    nodes, tail = split_route(v.get("route", []), words, line)
    require(v, ("push", "stand", "pushto"), line, rest[0])
    require(tail, ("holding", "runway"), line, rest[0])
    who = identity(rest, v, line)
    who["origin"] = who["origin"] or d.airport["icao"]
    _, vr, roll = PERFORMANCE[who["category"]]
    stand = d.stand(v["stand"], line)
    push_time = number(v["push"], line, "push")
    appear = number(v.get("appear", str(push_time - 90.0)), line, "appear")
    threshold, rwy = d.runway(tail.get("runway", ""), line)
    holding = d.node(tail.get("holding", ""), line)

    # Standing at the stand, nose in.
    position = stand["position"]
    if appear > push_time:
        raise DescriptionError(f"line {line}: {rest[0]} appears after its push back")
    track = [Sample(appear, position[0], position[1], d.elevation, 0.0, stand["face"], 0.0, True, stand["face"])]
    if push_time > appear:
        track.append(Sample(push_time, position[0], position[1], d.elevation, 0.0, stand["face"], 0.0, True,
                            stand["face"]))

    # Pushed back onto the lane, tail towards pushto, then the engines start.
    tail_towards = {"north": 0.0, "south": 180.0}.get(v.get("pushto"))
    if tail_towards is None:
        raise DescriptionError(f"line {line}: pushto is north or south")
    push_end = offset(stand["lead_in"], tail_towards, 45.0)
    push = Route(round_corners([(*position, 0.0), (*stand["lead_in"], PUSH_TURN_RADIUS), (*push_end, 0.0)]))
    push_speeds = [(0.0, 0.0), (4.0, PUSH_SPEED), (push.length - 4.0, PUSH_SPEED), (push.length, 0.0)]
    then(track, fly(push, push_speeds, [(0.0, d.elevation)], ground_until=push.length, reverse=True))

    # Taxi to the holding point.
    vertices = [(*push_end, 0.0)] + taxi_route(d.node(name, line) for name in nodes) + [(*holding, 0.0)]
    taxi = Route(round_corners(vertices))
    taxi_speeds = [(0.0, 0.0), (15.0, 8.0), (60.0, TAXI_SPEED), (taxi.length - 60.0, TAXI_SPEED),
                   (taxi.length, 0.0)]
    then(track, fly(taxi, sorted(taxi_speeds), [(0.0, d.elevation)], ground_until=taxi.length), pause=ENGINE_START)

    # Line up: onto the centre line at the threshold, a few metres in.
    line_up_point = offset(threshold, rwy, 60.0)
    line_up = Route(round_corners([(*holding, 0.0), (*threshold, TAXI_TURN_RADIUS), (*line_up_point, 0.0)]))
    line_up_speeds = [(0.0, 0.0), (10.0, 8.0), (line_up.length - 10.0, 8.0), (line_up.length, 0.0)]
    line_up_track = fly(line_up, line_up_speeds, [(0.0, d.elevation)], ground_until=line_up.length)
    takeoff = tail.get("takeoff")
    hold_short = 30.0
    if takeoff is not None:
        ready = track[-1].t
        hold_short = number(takeoff, line, "takeoff") - LINE_UP_WAIT - line_up_track[-1].t - ready
        if hold_short < 0.0:
            earliest = ready + line_up_track[-1].t + LINE_UP_WAIT
            raise DescriptionError(f"line {line}: {rest[0]} can take off at {earliest:.0f} s at the earliest,"
                                   f" not {takeoff} s (push earlier)")
    then(track, line_up_track, pause=hold_short)

    # Take-off roll, climb on the runway heading, turn, climb out.
    turn_at = number(tail.get("turn", "2"), line, "turn") * NM
    heading = number(tail.get("heading", str(rwy)), line, "heading")
    until = number(tail.get("until", "12"), line, "until") * NM
    rotate = offset(line_up_point, rwy, roll)
    turn_point = offset(line_up_point, rwy, turn_at)
    # Far enough along the new heading to leave the area.
    exit_point = offset(turn_point, heading, until + 2.0 * NM)
    climb = Route(round_corners([(*line_up_point, 0.0), (*rotate, 0.0), (*turn_point, turn_radius(200.0)),
                                 (*exit_point, 0.0)]))
    s_rotate = roll
    climb_speeds = [(0.0, 0.0), (s_rotate, vr), (s_rotate + 1.5 * NM, vr + 20.0), (s_rotate + 5.0 * NM, 220.0),
                    (s_rotate + 10.0 * NM, 250.0)]
    # 800 ft/nm to 4000 ft, then 500 ft/nm to the 6000 ft of the departure routes.
    first_leg = (4000.0 - d.elevation) / 800.0 * NM
    climb_altitudes = [(0.0, d.elevation), (s_rotate, d.elevation), (s_rotate + first_leg, 4000.0),
                       (s_rotate + first_leg + 4.0 * NM, 6000.0)]
    # The track ends where it leaves the area around the airport.
    leave = next((s for s in frange(0.0, climb.length, 50.0) if math.hypot(*climb.at(s)[:2]) > until),
                 climb.length)
    samples = fly(climb, climb_speeds, climb_altitudes, ground_until=s_rotate, marks=[("leave", leave)])
    then(track, samples[:samples.index(marked(samples, "leave")) + 1], pause=LINE_UP_WAIT)
    return who, track


def overflight(d, rest, line):
    v = keyed(rest[1:], dict(IDENTITY, at=1, path=-1), line)
    require(v, ("at", "path"), line, rest[0])
    tokens = v.get("path", [])
    words = {"alt": 1, "gs": 1}
    coordinates = []
    extra = {}
    for i, token in enumerate(tokens):
        if token in words:
            extra = keyed(tokens[i:], words, line)
            break
        coordinates.append(number(token, line, "path"))
    if len(coordinates) < 4 or len(coordinates) % 2:
        raise DescriptionError(f"line {line}: path wants pairs of latitude and longitude, two at least")
    who = identity(rest, v, line)
    altitude = number(extra.get("alt", "7000"), line, "alt")
    speed = number(extra.get("gs", "250"), line, "gs")
    radius = turn_radius(speed)
    points = [d.plane.xy(coordinates[i], coordinates[i + 1]) for i in range(0, len(coordinates), 2)]
    route = Route(round_corners([(x, y, radius) for x, y in points]))
    track = fly(route, [(0.0, speed)], [(0.0, altitude)])
    shift(track, number(v["at"], line, "at"))
    return who, track


def build(description):
    d = Description(description)
    aircraft = []
    for kind, rest, line in d.flights:
        who, track = {"arrival": arrival, "departure": departure, "overflight": overflight}[kind](d, rest, line)
        who["track"] = [point(d, sample) for sample in track]
        aircraft.append(who)
    parked = []
    for rest, line in d.parked:
        v = keyed(rest[1:], {"stand": 1, "type": 1, "reg": 1, "callsign": 1, "seen": 1}, line)
        require(v, ("stand", "type"), line, rest[0])
        stand = d.stand(v.get("stand"), line)
        lat, lon = d.plane.latlon(*stand["position"])
        parked.append({"hexId": rest[0], "latitude": round(lat, 7), "longitude": round(lon, 7),
                       "stand": v["stand"], "type": v["type"], "registration": v.get("reg", ""),
                       "callsign": v.get("callsign", ""), "seen": number(v.get("seen", "0"), line, "seen")})
    return {"airport": d.airport, "startOffset": d.start, "account": d.account, "aircraft": aircraft,
            "parked": parked}


def point(d, sample):
    lat, lon = d.plane.latlon(sample.x, sample.y)
    out = {"t": round(sample.t, 2), "lat": round(lat, 7), "lon": round(lon, 7), "alt": round(sample.alt),
           "gs": round(sample.gs, 1), "trk": round(sample.trk, 1)}
    if round(sample.vs) != 0:
        out["vs"] = round(sample.vs)
    if sample.gnd:
        out["gnd"] = True
    if abs((sample.hdg - sample.trk + 180.0) % 360.0 - 180.0) > 0.05:
        out["hdg"] = round(sample.hdg, 1)
    return out


def dump(scenario):
    """JSON with one track point per line, so that a change reads well in a diff."""
    lines = ["{"]
    lines.append(f'  "airport": {json.dumps(scenario["airport"])},')
    lines.append(f'  "startOffset": {json.dumps(scenario["startOffset"])},')
    lines.append(f'  "account": {json.dumps(scenario["account"])},')
    lines.append('  "aircraft": [')
    for i, aircraft in enumerate(scenario["aircraft"]):
        head = {k: v for k, v in aircraft.items() if k != "track"}
        lines.append("    " + json.dumps(head)[:-1] + ', "track": [')
        for j, p in enumerate(aircraft["track"]):
            lines.append("      " + json.dumps(p) + ("," if j + 1 < len(aircraft["track"]) else ""))
        lines.append("    ]}" + ("," if i + 1 < len(scenario["aircraft"]) else ""))
    lines.append("  ],")
    lines.append('  "parked": [')
    for i, parked in enumerate(scenario["parked"]):
        lines.append("    " + json.dumps(parked) + ("," if i + 1 < len(scenario["parked"]) else ""))
    lines.append("  ]")
    lines.append("}")
    return "\n".join(lines) + "\n"


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: make_scenario.py DESCRIPTION.txt SCENARIO.json\n")
        return 2
    try:
        with open(argv[1], encoding="utf-8") as source:
            scenario = build(source.read())
    except (OSError, DescriptionError) as error:
        sys.stderr.write(f"make_scenario.py: {argv[1]}: {error}\n")
        return 1
    with open(argv[2], "w", encoding="utf-8", newline="\n") as target:
        target.write(dump(scenario))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
