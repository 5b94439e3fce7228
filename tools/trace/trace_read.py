"""Reading the simulated simulator's trace of AI positions, and the airport
description the trace check and the track picture lay the trace on.

The trace (platform/simconnect, World::writeTrace) is a CSV file with a
header line naming its columns; the columns used here are seconds, objectId,
atcId, latitude, longitude, altitude (ft, at the centre of gravity), heading
(radians, true), onGround (0 or 1), airspeed (kt, what the simulator reports
for the object), cgToGround (ft, its centre of gravity above its wheels) and
lostSeconds (the time the simulator's clock stood still before the frame,
because it could not keep its frame rate). Columns are found by their names,
so columns added later do not matter. One line is one object in one
simulator frame.

Airport description, all of it optional:
  - runways: lines "runway NAME LAT LON LAT LON [WIDTH_M]" of any text file
    (other lines are ignored): the two ends of the runway;
  - stands: the <parkpos id= latitude= longitude= heading= radius=> elements
    of an airport file of the program (radius in metres).

Standard library only.
"""

import csv
import math
import re
from dataclasses import dataclass, field

METRES_PER_DEGREE = 111132.95  # the program's local metre grid of ground curves
FEET_PER_METRE = 1.0 / 0.3048
METRES_PER_SECOND_PER_KNOT = 1852.0 / 3600.0

REQUIRED_COLUMNS = ("seconds", "objectId", "latitude", "longitude", "altitude", "heading", "onGround", "airspeed",
                    "cgToGround", "lostSeconds")


class TraceError(Exception):
    pass


@dataclass
class Frame:
    seconds: float  # the simulator's clock
    latitude: float
    longitude: float
    altitude: float  # ft, at the centre of gravity
    heading: float  # radians, true
    on_ground: bool
    airspeed: float  # kt, as the simulator reports it (negative: backwards)
    cg_to_ground: float  # ft, centre of gravity above the wheels
    # s: the time of the world, the simulator's clock and the time it lost
    # (lostSeconds) up to this frame; the object moved that much meanwhile.
    time: float = 0.0


@dataclass
class TracedObject:
    object_id: str
    atc_id: str
    frames: list = field(default_factory=list)


@dataclass
class Runway:
    name: str
    ends: tuple  # ((lat, lon), (lat, lon))
    width: float  # m


@dataclass
class Stand:
    name: str
    latitude: float
    longitude: float
    heading: float  # degrees
    radius: float  # m


def read_trace(path):
    """The objects of a trace, in the order they first appear, each with its
    frames in trace order."""
    objects = {}
    lost = {}  # per object, the seconds the clock lost up to its last frame
    with open(path, newline="", encoding="utf-8") as source:
        rows = csv.reader(source)
        try:
            header = next(rows)
        except StopIteration:
            raise TraceError(f"{path}: empty, not even a header line") from None
        column = {name.strip(): i for i, name in enumerate(header)}
        missing = [name for name in REQUIRED_COLUMNS if name not in column]
        if missing:
            raise TraceError(f"{path}: no column {', '.join(missing)} in the header line")
        atc = column.get("atcId")
        for number, row in enumerate(rows, start=2):
            if not row:
                continue
            try:
                frame = Frame(float(row[column["seconds"]]), float(row[column["latitude"]]),
                              float(row[column["longitude"]]), float(row[column["altitude"]]),
                              float(row[column["heading"]]), row[column["onGround"]].strip() not in ("", "0"),
                              float(row[column["airspeed"]]), float(row[column["cgToGround"]]))
                key = row[column["objectId"]]
                lost[key] = lost.get(key, 0.0) + float(row[column["lostSeconds"]])
                frame.time = frame.seconds + lost[key]
            except (IndexError, ValueError) as error:
                # A run may end in the middle of a line.
                raise TraceError(f"{path}: line {number}: {error}") from None
            entry = objects.get(key)
            if entry is None:
                entry = objects[key] = TracedObject(key, row[atc] if atc is not None and atc < len(row) else "")
            entry.frames.append(frame)
    return list(objects.values())


def read_runways(path):
    runways = []
    with open(path, encoding="utf-8") as source:
        for line in source:
            words = line.split("#", 1)[0].split()
            if len(words) < 6 or words[0] != "runway":
                continue
            try:
                numbers = [float(word) for word in words[2:6]]
                width = float(words[6]) if len(words) > 6 else 45.0
            except ValueError:
                continue
            runways.append(Runway(words[1], ((numbers[0], numbers[1]), (numbers[2], numbers[3])), width))
    return runways


_ATTRIBUTE = re.compile(r'(\w+)\s*=\s*"([^"]*)"')


def read_stands(path):
    stands = []
    with open(path, encoding="utf-8-sig") as source:
        text = source.read()
    for element in re.findall(r"<parkpos\b([^>]*)>", text):
        values = dict(_ATTRIBUTE.findall(element))
        try:
            stands.append(Stand(values.get("id", ""), float(values["latitude"]), float(values["longitude"]),
                                float(values.get("heading", "0")), float(values.get("radius", "10"))))
        except (KeyError, ValueError):
            continue
    return stands


def read_ground_elevation(sim_scenario_path):
    """terrainElevation (ft) of a scenario file of the simulated simulator;
    83 ft, its own default, when the file has none."""
    import json

    with open(sim_scenario_path, encoding="utf-8") as source:
        scenario = json.load(source)
    return float(scenario.get("terrainElevation", 83.0))


class LocalGrid:
    """Metres east and north of an origin, on the program's local grid."""

    def __init__(self, latitude, longitude):
        self.latitude = latitude
        self.longitude = longitude
        self.east_per_degree = math.cos(math.radians(latitude)) * METRES_PER_DEGREE

    def metres(self, latitude, longitude):
        d_lon = (longitude - self.longitude + 180.0) % 360.0 - 180.0
        return d_lon * self.east_per_degree, (latitude - self.latitude) * METRES_PER_DEGREE


def distance_m(a_lat, a_lon, b_lat, b_lon):
    """Distance on the local grid at the first point: plenty for frame steps
    and airport sizes."""
    east = ((b_lon - a_lon + 180.0) % 360.0 - 180.0) * math.cos(math.radians(a_lat)) * METRES_PER_DEGREE
    north = (b_lat - a_lat) * METRES_PER_DEGREE
    return math.hypot(east, north)


def bearing(a_lat, a_lon, b_lat, b_lon):
    """Direction from a to b on the local grid, radians clockwise from north."""
    east = ((b_lon - a_lon + 180.0) % 360.0 - 180.0) * math.cos(math.radians(a_lat)) * METRES_PER_DEGREE
    north = (b_lat - a_lat) * METRES_PER_DEGREE
    return math.atan2(east, north) % (2.0 * math.pi)


def fold_degrees(angle):
    """An angle in degrees folded into (-180, 180]."""
    angle = math.fmod(angle, 360.0)
    if angle > 180.0:
        angle -= 360.0
    elif angle <= -180.0:
        angle += 360.0
    return angle
