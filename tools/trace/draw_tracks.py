#!/usr/bin/env python3
"""Draws the tracks of the simulated simulator's trace of AI positions over an
airport's runways and stands, as a PNG picture.

Usage: draw_tracks.py TRACE OUT.png [--runways FILE] [--stands AIRPORT_FILE]
                      [--size WIDTHxHEIGHT] [--margin METRES]

The picture shows the airport (the runways and stands given, with a margin
around them; without either, every position of the trace) seen from above,
north up. Each traced object has its own colour: a thick line while it is on
the ground, a thin one in the air, a dot where it first appears, a cross at
each touchdown and its ATC id at its last position in the picture. Runways
are the "runway NAME LAT LON LAT LON [WIDTH_M]" lines of any text file;
stands the <parkpos> elements of an airport file of the program.

Standard library only (the PNG is written with zlib and struct).
"""

import argparse
import math
import struct
import sys
import zlib

sys.dont_write_bytecode = True
import trace_read  # noqa: E402  (beside this script)

BACKGROUND = (34, 44, 38)
GRID = (44, 56, 48)
RUNWAY = (120, 124, 128)
RUNWAY_MARK = (230, 230, 230)
STAND = (214, 190, 70)
TEXT = (235, 235, 235)
PALETTE = [(255, 99, 71), (65, 170, 255), (255, 215, 0), (50, 205, 50), (238, 130, 238), (0, 206, 209),
           (255, 140, 0), (173, 255, 47), (255, 105, 180), (135, 206, 250), (240, 230, 140), (147, 112, 219),
           (64, 224, 208), (250, 128, 114), (154, 205, 50), (221, 160, 221)]

# A 5 x 7 font: each glyph is seven rows of five pixels, "#" lit.
_GLYPHS = {
    "A": ".###.#...##...#######...##...##...#", "B": "####.#...##...#####.#...##...#####.",
    "C": ".###.#...##....#....#....#...#.###.", "D": "####.#...##...##...##...##...#####.",
    "E": "######....#....####.#....#....#####", "F": "######....#....####.#....#....#....",
    "G": ".###.#...##....#.####...##...#.###.", "H": "#...##...##...#######...##...##...#",
    "I": ".###...#....#....#....#....#...###.", "J": "..###...#....#....#....#.#..#..##..",
    "K": "#...##..#.#.#..##...#.#..#..#.#...#", "L": "#....#....#....#....#....#....#####",
    "M": "#...###.###.#.##...##...##...##...#", "N": "#...###..##.#.##..###...##...##...#",
    "O": ".###.#...##...##...##...##...#.###.", "P": "####.#...##...#####.#....#....#....",
    "Q": ".###.#...##...##...##.#.##..#..##.#", "R": "####.#...##...#####.#.#..#..#.#...#",
    "S": ".#####....#.....###.....#....#####.", "T": "#####..#....#....#....#....#....#..",
    "U": "#...##...##...##...##...##...#.###.", "V": "#...##...##...##...##...#.#.#...#..",
    "W": "#...##...##...##.#.##.#.###.###...#", "X": "#...##...#.#.#...#...#.#.#...##...#",
    "Y": "#...##...#.#.#...#....#....#....#..", "Z": "#####....#...#...#...#...#....#####",
    "0": ".###.#...##..###.#.###..##...#.###.", "1": "..#...##....#....#....#....#...###.",
    "2": ".###.#...#....#...#...#...#...#####", "3": "#####...#...#.....#.....##...#.###.",
    "4": "...#...##..#.#.#..#.#####...#....#.", "5": "######....####.....#....##...#.###.",
    "6": "..##..#...#....####.#...##...#.###.", "7": "#####....#...#...#...#....#....#...",
    "8": ".###.#...##...#.###.#...##...#.###.", "9": ".###.#...##...#.####....#...#..##..",
    "*": ".....#.#.#.###.#####.###.#.#.#.....", "-": "................###................",
    ".": "..............................##...", ":": "......##...##........##...##.......",
    "/": ".........#...#...#...#...#.........", "(": "...#...#...#....#....#.....#.....#.",
    ")": ".#.....#.....#....#....#...#...#...", ">": ".#.....#.....#.....#...#...#...#...",
    "+": "..........#....#..#####..#....#....", ",": ".....................##....#...#...",
    " ": "." * 35, "_": "." * 30 + "#####",
}


class Picture:
    def __init__(self, width, height, colour):
        self.width = width
        self.height = height
        self.pixels = bytearray(bytes(colour) * (width * height))

    def put(self, x, y, colour, alpha=1.0):
        if 0 <= x < self.width and 0 <= y < self.height:
            i = (y * self.width + x) * 3
            if alpha >= 1.0:
                self.pixels[i:i + 3] = bytes(colour)
            else:
                for k in range(3):
                    self.pixels[i + k] = int(self.pixels[i + k] * (1.0 - alpha) + colour[k] * alpha)

    def dot(self, x, y, radius, colour, alpha=1.0):
        r = int(math.ceil(radius))
        cx, cy = int(round(x)), int(round(y))
        for dy in range(-r, r + 1):
            for dx in range(-r, r + 1):
                if dx * dx + dy * dy <= radius * radius + 0.25:
                    self.put(cx + dx, cy + dy, colour, alpha)

    def line(self, x0, y0, x1, y1, colour, width=1.0, alpha=1.0):
        length = math.hypot(x1 - x0, y1 - y0)
        if length > 4.0 * (self.width + self.height):
            return  # far outside: not worth walking
        steps = max(1, int(math.ceil(length)))
        for k in range(steps + 1):
            x = x0 + (x1 - x0) * k / steps
            y = y0 + (y1 - y0) * k / steps
            if width <= 1.0:
                self.put(int(round(x)), int(round(y)), colour, alpha)
            else:
                self.dot(x, y, width / 2.0, colour, alpha)

    def circle(self, x, y, radius, colour):
        steps = max(12, int(radius * 6))
        previous = None
        for k in range(steps + 1):
            a = 2.0 * math.pi * k / steps
            point = (x + radius * math.sin(a), y - radius * math.cos(a))
            if previous:
                self.line(previous[0], previous[1], point[0], point[1], colour)
            previous = point

    def polygon(self, points, colour):
        """Fills a simple polygon by scan lines."""
        ys = [p[1] for p in points]
        for y in range(max(0, int(math.floor(min(ys)))), min(self.height - 1, int(math.ceil(max(ys)))) + 1):
            crossings = []
            for (xa, ya), (xb, yb) in zip(points, points[1:] + points[:1]):
                if (ya <= y < yb) or (yb <= y < ya):
                    crossings.append(xa + (y - ya) * (xb - xa) / (yb - ya))
            crossings.sort()
            for left, right in zip(crossings[0::2], crossings[1::2]):
                for x in range(max(0, int(math.ceil(left))), min(self.width - 1, int(math.floor(right))) + 1):
                    self.put(x, y, colour)

    def text(self, x, y, words, colour, scale=1):
        """Writes `words` with its top left corner at (x, y)."""
        for n, char in enumerate(words.upper()):
            glyph = _GLYPHS.get(char, _GLYPHS[" "])
            for row in range(7):
                for column in range(5):
                    if glyph[row * 5 + column] == "#":
                        for sy in range(scale):
                            for sx in range(scale):
                                self.put(x + (n * 6 + column) * scale + sx, y + row * scale + sy, colour)

    def png(self):
        stride = self.width * 3
        rows = b"".join(b"\x00" + bytes(self.pixels[y * stride:(y + 1) * stride]) for y in range(self.height))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 6)) +
                chunk(b"IEND", b""))


def draw(objects, runways, stands, width, height, margin):
    # The area shown: the airport, or else the whole trace.
    points = [end for runway in runways for end in runway.ends] + [(s.latitude, s.longitude) for s in stands]
    if not points:
        points = [(f.latitude, f.longitude) for o in objects for f in o.frames]
    if not points:
        points = [(0.0, 0.0)]
    centre = ((min(p[0] for p in points) + max(p[0] for p in points)) / 2.0,
              (min(p[1] for p in points) + max(p[1] for p in points)) / 2.0)
    grid = trace_read.LocalGrid(*centre)
    metres = [grid.metres(*p) for p in points]
    span_x = max(abs(m[0]) for m in metres) + margin
    span_y = max(abs(m[1]) for m in metres) + margin
    scale = min((width / 2.0 - 10) / span_x, (height / 2.0 - 30) / span_y)  # pixels per metre

    def at(latitude, longitude):
        x, y = grid.metres(latitude, longitude)
        return width / 2.0 + x * scale, height / 2.0 + 10 - y * scale

    picture = Picture(width, height, BACKGROUND)
    # A 500-m grid for the scale.
    step = 500.0 * scale
    if step >= 20:
        for k in range(-int(width / step) - 1, int(width / step) + 2):
            x = width / 2.0 + k * step
            picture.line(x, 0, x, height - 1, GRID)
        for k in range(-int(height / step) - 1, int(height / step) + 2):
            y = height / 2.0 + 10 + k * step
            picture.line(0, y, width - 1, y, GRID)

    for runway in runways:
        (a_lat, a_lon), (b_lat, b_lon) = runway.ends
        ax, ay = at(a_lat, a_lon)
        bx, by = at(b_lat, b_lon)
        length = math.hypot(bx - ax, by - ay)
        if length <= 0.0:
            continue
        nx, ny = -(by - ay) / length, (bx - ax) / length
        half = max(1.5, runway.width * scale / 2.0)
        picture.polygon([(ax + nx * half, ay + ny * half), (bx + nx * half, by + ny * half),
                         (bx - nx * half, by - ny * half), (ax - nx * half, ay - ny * half)], RUNWAY)
        dashes = max(2, int(length / 12))
        for k in range(0, dashes, 2):
            picture.line(ax + (bx - ax) * k / dashes, ay + (by - ay) * k / dashes,
                         ax + (bx - ax) * (k + 1) / dashes, ay + (by - ay) * (k + 1) / dashes, RUNWAY_MARK)
        picture.text(int(ax + nx * (half + 4)), int(ay + ny * (half + 4)), runway.name, RUNWAY_MARK)

    for stand in stands:
        x, y = at(stand.latitude, stand.longitude)
        radius = max(2.0, stand.radius * scale)
        picture.circle(x, y, radius, STAND)
        heading = math.radians(stand.heading)
        picture.line(x, y, x + math.sin(heading) * radius, y - math.cos(heading) * radius, STAND)
        if radius >= 6:
            picture.text(int(x - len(stand.name) * 3), int(y + radius + 2), stand.name, STAND)

    labels = []
    for n, traced in enumerate(objects):
        colour = PALETTE[n % len(PALETTE)]
        previous = None
        last_inside = None
        for frame in traced.frames:
            x, y = at(frame.latitude, frame.longitude)
            inside = 0 <= x < width and 0 <= y < height
            if previous is not None:
                px, py, was_on_ground = previous
                if inside or (0 <= px < width and 0 <= py < height):
                    if frame.on_ground and was_on_ground:
                        picture.line(px, py, x, y, colour, 3.0)
                    else:
                        picture.line(px, py, x, y, colour, 1.0, 0.8)
                    if frame.on_ground and not was_on_ground:
                        for dx, dy in ((-5, -5), (5, -5)):
                            picture.line(x + dx, y + dy, x - dx, y - dy, TEXT)
            elif inside:
                picture.dot(x, y, 3.5, colour)
            if inside:
                last_inside = (x, y)
            previous = (x, y, frame.on_ground)
        if last_inside is not None:
            labels.append((last_inside, traced.atc_id or traced.object_id, colour))
    for (x, y), name, colour in labels:
        picture.dot(x, y, 2.5, TEXT)
        picture.text(int(x) + 5, int(y) - 3, name, colour)

    frames = sum(len(o.frames) for o in objects)
    seconds = max((o.frames[-1].seconds for o in objects if o.frames), default=0.0)
    picture.text(10, 8, f"HALCYRA TRACE: {len(objects)} OBJECTS, {frames} FRAMES, {seconds:.0f} S. "
                        f"THICK: ON THE GROUND, THIN: AIRBORNE, X: TOUCHDOWN. GRID 500 M.", TEXT, 2)
    return picture


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("trace")
    parser.add_argument("out")
    parser.add_argument("--runways", help="text file with 'runway NAME LAT LON LAT LON' lines")
    parser.add_argument("--stands", help="airport file of the program (its <parkpos> elements)")
    parser.add_argument("--size", default="1600x1100", help="WIDTHxHEIGHT in pixels")
    parser.add_argument("--margin", type=float, default=600.0, help="metres around the airport")
    args = parser.parse_args(argv[1:])
    try:
        width, height = (int(v) for v in args.size.lower().split("x"))
        objects = trace_read.read_trace(args.trace)
        runways = trace_read.read_runways(args.runways) if args.runways else []
        stands = trace_read.read_stands(args.stands) if args.stands else []
        picture = draw(objects, runways, stands, width, height, args.margin)
        with open(args.out, "wb") as out:
            out.write(picture.png())
    except (OSError, ValueError, trace_read.TraceError) as error:
        sys.stderr.write(f"draw_tracks.py: {error}\n")
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
