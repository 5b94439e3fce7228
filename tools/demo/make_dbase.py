#!/usr/bin/env python3
"""Writes the aircraft data base into a download server's folder, as the
program downloads it: DOWNLOADS/dbase.zip with the one entry temp2.xml, and
the registration codes DOWNLOADS/AIG-regcodes.zip with the one entry
AIG-regcodes.xml.

Usage: make_dbase.py DOWNLOADS

It knows the types, airlines and registrations of the bundled Heathrow
scenario (tools/scenario/egll.json) with their real categories and wing
spans, and a few more types so that every section the program requires
holds codes. The registration codes bind each registration of the scenario
to the livery that tools/demo/make_liveries.py installs for its airline and
type ("Demo A320 BAW"). Type, airline, operator and registration codes are
written in the scrambled form the program's reader undoes.
"""

import sys
import zipfile
from pathlib import Path
from xml.sax.saxutils import quoteattr

ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
AIRLINE_MASK = (0x2A, 0x51, 0x17)


def scramble_code(plain):
    """Type codes and registrations: digits and capitals shift along the
    alphabet by 11 + 5 * position; other characters stay."""
    out = []
    for i, c in enumerate(plain):
        at = ALPHABET.find(c)
        out.append(c if at < 0 else ALPHABET[(at + 11 + 5 * i) % len(ALPHABET)])
    return "".join(out)


def scramble_airline(plain):
    """A three-letter airline code as three masked hex pairs."""
    assert len(plain) == 3, plain
    return "".join(f"{ord(c) ^ m:02X}" for c, m in zip(plain, AIRLINE_MASK))


# ICAO type -> (category, wing span in metres). Categories: light, large,
# heavy, buzjet (business jet), highperf, rotorcraft.
TYPES = {
    "A20N": ("large", 35.80),
    "A319": ("large", 35.80),
    "A320": ("large", 35.80),
    "A321": ("large", 35.80),
    "A359": ("heavy", 64.75),
    "A388": ("heavy", 79.75),
    "B38M": ("large", 35.92),
    "B738": ("large", 35.79),
    "B744": ("heavy", 64.44),
    "B763": ("heavy", 47.57),
    "B772": ("heavy", 60.93),
    "B77W": ("heavy", 64.80),
    "B788": ("heavy", 60.12),
    "BCS3": ("large", 35.10),
    "C56X": ("buzjet", 16.98),
    "C172": ("light", 11.00),
    "CRJ7": ("large", 23.24),
    "E190": ("large", 28.72),
    "EC35": ("rotorcraft", 10.20),
    "F16": ("highperf", 9.96),
}
CARGO_TYPES = ["B744", "B763"]
SIMILAR = [["A319", "A320", "A321", "A20N"], ["B738", "B38M"], ["B772", "B77W"], ["A359", "B788"]]

# The scenario's airlines, the generic and private codes, cargo operators.
AIRLINES = ["AAL", "AFR", "BAW", "DLH", "EIN", "EZY", "FIN", "IBE", "KLM", "NJE", "RYR", "SAS", "SWR", "UAE",
            "VIR", "ZZZ", "PVT", "FDX", "UPS", "BOX"]
CARGO_OPERATORS = ["FDX", "UPS", "BOX"]

# Registration -> (airline, type): the scenario's live and parked aircraft.
REGISTRATIONS = {
    "G-HQZA": ("BAW", "A320"), "OH-LZQ": ("FIN", "A321"), "G-HQZB": ("BAW", "B77W"),
    "EC-OQZ": ("IBE", "A20N"), "N781QZ": ("AAL", "B772"), "EI-QZA": ("EIN", "A320"),
    "G-HQZC": ("BAW", "A319"), "A6-EQZ": ("UAE", "A388"), "G-HQZD": ("BAW", "A320"),
    "G-HQZE": ("BAW", "A321"), "D-AQZB": ("DLH", "A20N"), "G-HQZW": ("VIR", "A359"),
    "G-HQZF": ("BAW", "B788"), "HB-JQZ": ("SWR", "BCS3"), "PH-QZK": ("KLM", "B738"),
    "G-HQZG": ("BAW", "A320"), "SE-RQZ": ("SAS", "A20N"), "CS-DQZ": ("NJE", "C56X"),
    "G-UQZA": ("EZY", "A320"), "EI-QZR": ("RYR", "B38M"), "F-HQZL": ("AFR", "A320"),
    "A6-EQY": ("UAE", "A388"), "G-HQZH": ("BAW", "B77W"), "G-HQZJ": ("BAW", "A320"),
    "D-AQZC": ("DLH", "A321"), "EC-QZB": ("IBE", "A20N"),
}
# Private registration prefixes (airline PVT, no type).
PRIVATE_PREFIXES = ["D-E"]


def types_in(category):
    return [t for t, (c, _) in TYPES.items() if c == category]


def type_list(codes):
    return ",".join(scramble_code(c) for c in codes)


def document():
    lines = ['<?xml version="1.0" encoding="utf-8"?>']

    def section(name, item, attribute, value):
        lines.append(f"<{name}><{item} {attribute}={quoteattr(value)}/></{name}>")

    section("aircrafts", "aircraft", "types", type_list(TYPES))
    section("high_performance", "hpf", "types", type_list(types_in("highperf")))
    section("heavy", "hvy", "types", type_list(types_in("heavy")))
    section("large", "lar", "types", type_list(types_in("large")))
    section("buzjet", "bzj", "types", type_list(types_in("buzjet")))
    section("rotorcraft", "rot", "types", type_list(types_in("rotorcraft")))
    section("cargo_types", "cargo_type", "types", type_list(CARGO_TYPES))
    lines.append("<similar_types>" + "".join(f"<similar types={quoteattr(type_list(g))}/>" for g in SIMILAR)
                 + "</similar_types>")
    section("ICAO_airlines", "ICAO", "codes", ",".join(scramble_airline(a) for a in AIRLINES))
    section("cargo_operators", "ICAO", "codes", ",".join(scramble_airline(a) for a in CARGO_OPERATORS))
    lines.append('<publishers><pub names="FlyTampa,FLYTAMPA"/><pub names="Orbx,orbxsystems"/></publishers>')
    lines.append("<wingspans>" + "".join(
        f"<wingspan type={quoteattr(scramble_code(t))} meters=\"{span}\"/>" for t, (_, span) in TYPES.items())
                 + "</wingspans>")
    lines.append('<fixes><fx wro="737-800" cor="B738"/><fx wro="A320neo" cor="A20N"/></fixes>')
    section("simaddons20", "simaddon20", "arpts", "EGLL,EHAM")
    lines.append("<dbase>")
    for registration, (airline, icao) in REGISTRATIONS.items():
        lines.append(f"  <db reg={quoteattr(scramble_code(registration))} airl=\"{scramble_airline(airline)}\""
                     f" type={quoteattr(scramble_code(icao))}/>")
    for prefix in PRIVATE_PREFIXES:
        lines.append(f"  <db reg={quoteattr(scramble_code(prefix))} airl=\"{scramble_airline('PVT')}\"/>")
    lines.append("</dbase>")
    return "\n".join(lines) + "\n"


def regcodes_document():
    by_title = {}
    for registration, (airline, icao) in REGISTRATIONS.items():
        by_title.setdefault(f"Demo {icao} {airline}", []).append(scramble_code(registration))
    lines = ['<?xml version="1.0" encoding="utf-8"?>', "<AIG-regcodes>"]
    for title, codes in sorted(by_title.items()):
        lines.append(f"  <livery title={quoteattr(title)} reg={quoteattr(','.join(codes))}/>")
    lines.append("</AIG-regcodes>")
    return "\n".join(lines) + "\n"


def write_zip(target, entry, text):
    with zipfile.ZipFile(target, "w", compression=zipfile.ZIP_DEFLATED) as archive:
        archive.writestr(entry, text)
    print(f"make_dbase: {target}")


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    downloads = Path(argv[1])
    downloads.mkdir(parents=True, exist_ok=True)
    write_zip(downloads / "dbase.zip", "temp2.xml", document())
    write_zip(downloads / "AIG-regcodes.zip", "AIG-regcodes.xml", regcodes_document())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
