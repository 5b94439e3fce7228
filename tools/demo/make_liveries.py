#!/usr/bin/env python3
"""Writes a small AI traffic package for the demo's simulator folder.

The package holds one aircraft.cfg per ICAO type of a traffic scenario, with
one livery per airline that flies the type in the scenario (callsign prefix)
and one generic livery per type, so that the livery scan finds something for
every aircraft of the scenario, live and parked.

Usage: make_liveries.py SCENARIO.json COMMUNITY_FOLDER
"""
import json
import pathlib
import sys

PACKAGE = "user-aitraffic-demo"


def airline_of(callsign):
    prefix = callsign[:3]
    return prefix if len(prefix) == 3 and prefix.isalpha() else ""


def liveries_by_type(scenario):
    types = {}
    for aircraft in scenario.get("aircraft", []) + scenario.get("parked", []):
        airline = airline_of(aircraft.get("callsign", ""))
        entry = types.setdefault(aircraft["type"], {})
        if airline:
            entry.setdefault(airline, aircraft.get("registration", ""))
    return types


def aircraft_cfg(icao_type, airlines):
    lines = ["[General]", f'icao_type_designator = "{icao_type}"', ""]
    sections = [(f"Demo {icao_type} {airline}", airline, registration)
                for airline, registration in sorted(airlines.items())]
    sections.append((f"Demo {icao_type} generic", "", ""))
    for number, (title, airline, registration) in enumerate(sections):
        lines += [f"[fltsim.{number}]", f'title = "{title}"', f'icao_airline = "{airline}"',
                  'atc_parking_types = "GATE"']
        if registration:
            lines.append(f'atc_id = "{registration}"')
        lines.append("")
    return "\r\n".join(lines)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    scenario = json.loads(pathlib.Path(sys.argv[1]).read_text())
    airplanes = pathlib.Path(sys.argv[2]) / PACKAGE / "SimObjects" / "Airplanes"
    for icao_type, airlines in sorted(liveries_by_type(scenario).items()):
        folder = airplanes / f"Demo_{icao_type}"
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "aircraft.cfg").write_text(aircraft_cfg(icao_type, airlines), newline="")


if __name__ == "__main__":
    main()
