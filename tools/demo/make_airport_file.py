#!/usr/bin/env python3
"""Writes the stock airport file of the bundled Heathrow scenario into a
download server's folder, where the program fetches it for its park airport:
DOWNLOADS/MSFS/archive/stock/EGLL.xml (stock files always lie in the "MSFS"
folder of the server, whichever simulator is served).

Usage: make_airport_file.py DOWNLOADS

The stands are those of tools/scenario/egll.txt, placed by make_scenario.py's
own reading of it, so that every parked aircraft of the scenario stands
exactly on its stand. Each stand's heading is the way the aircraft faces on
it (nose towards the terminal); its radius is half the wing span limit of the
aerodrome code letter of the largest type the scenario puts there: code F
(A388, under 80 m) 40 m, code E (B77W, A359, B772, B788, under 65 m) 32.5 m,
code C (the narrow bodies, under 36 m) 18 m. The file holds no occupancy
options: the static aircraft come from the scenario's parked traffic.

Standard library only.
"""

import sys
from datetime import datetime, timezone
from pathlib import Path
from xml.sax.saxutils import quoteattr

HERE = Path(__file__).resolve().parent
SCENARIO_FOLDER = HERE.parent / "scenario"
DESCRIPTION = SCENARIO_FOLDER / "egll.txt"

# No compiled copy of the scenario builder left beside its source.
sys.dont_write_bytecode = True
sys.path.insert(0, str(SCENARIO_FOLDER))
import make_scenario  # noqa: E402  (found through the path set just above)

AIRPORT_NAME = "London Heathrow"
# What the program itself writes into the meta block of its files; it refuses
# a file without author, version and date.
AUTHOR = "HLCR"
VERSION = "10.9.4"
COPYRIGHT = "Copyright (c) Halcyra developers. All rights reserved."

# Stand radius in metres by the largest type a stand takes.
CODE_F_RADIUS = 40.0
CODE_E_RADIUS = 32.5
CODE_C_RADIUS = 18.0
CODE_F_TYPES = {"A388"}
CODE_E_TYPES = {"B77W", "A359", "B772", "B788"}


def word_after(words, key):
    """The word that follows `key` in an entry; None when there is none."""
    for i, word in enumerate(words[:-1]):
        if word == key:
            return words[i + 1]
    return None


def types_by_stand(description):
    """Stand name -> the aircraft types the scenario puts on it: arrivals
    taxi onto it, departures push back from it, parked aircraft stand on it."""
    types = {}
    entries = [rest for _, rest, _ in description.flights] + [rest for rest, _ in description.parked]
    for rest in entries:
        stand, kind = word_after(rest, "stand"), word_after(rest, "type")
        if stand is not None and kind is not None:
            types.setdefault(stand, set()).add(kind)
    return types


def radius(types):
    if types & CODE_F_TYPES:
        return CODE_F_RADIUS
    if types & CODE_E_TYPES:
        return CODE_E_RADIUS
    return CODE_C_RADIUS


def parameter(name, value):
    return f"  <parameter name={quoteattr(name)} value={quoteattr(str(value))} />"


def airport_file(description):
    airport = description.airport
    types = types_by_stand(description)
    unknown = sorted(set(types) - set(description.stands))
    if unknown:
        raise make_scenario.DescriptionError(f"unknown stands {', '.join(unknown)}")
    now = datetime.now(timezone.utc)
    lines = ['<?xml version="1.0"?>', "<meta>"]
    for name, value in (("author", AUTHOR), ("version", VERSION), ("date", f"{now:%b} {now.day:2}, {now.year}"),
                        ("copyright", COPYRIGHT), ("MSFS", "2020")):
        lines.append(f"  <info name={quoteattr(name)} value={quoteattr(value)} />")
    lines.append("</meta>")
    lines.append("<parameters>")
    lines.append(parameter("airport_name", AIRPORT_NAME))
    lines.append(parameter("publisher", "stock"))
    lines.append(parameter("altitude", round(airport["elevation"])))
    lines.append(parameter("num_parkpos", len(description.stands)))
    lines.append("</parameters>")
    lines.append("<parkpositions>")
    for name, stand in description.stands.items():
        # Rounded as the scenario rounds its parked aircraft's positions.
        lat, lon = description.plane.latlon(*stand["position"])
        lines.append(f"  <parkpos id={quoteattr(name)} latitude=\"{round(lat, 7):.7f}\""
                     f" longitude=\"{round(lon, 7):.7f}\" heading=\"{stand['face']:.1f}\""
                     f" radius=\"{radius(types.get(name, set())):.1f}\" cargo=\"false\" ramp=\"false\" />")
    lines.append("</parkpositions>")
    return "\n".join(lines) + "\n"


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: make_airport_file.py DOWNLOADS\n")
        return 2
    try:
        with open(DESCRIPTION, encoding="utf-8") as source:
            description = make_scenario.Description(source.read())
        text = airport_file(description)
    except (OSError, make_scenario.DescriptionError) as error:
        sys.stderr.write(f"make_airport_file.py: {DESCRIPTION}: {error}\n")
        return 1
    target = Path(argv[1]) / "MSFS" / "archive" / "stock" / f"{description.airport['icao']}.xml"
    target.parent.mkdir(parents=True, exist_ok=True)
    with open(target, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
