"""Writes Halcyra's program icon (icon 100): a white aircraft seen from above
on a round blue badge, at 16, 32 and 48 pixels, as a Windows .ico file of
32-bit images. Usage: make_icon.py OUTPUT.ico"""
import math
import struct
import sys


def inside_aircraft(x, y):
    # Coordinates from -1 to 1, nose up: fuselage, wings, tailplane.
    if abs(x) < 0.09 and -0.8 < y < 0.85:
        return True
    # Swept wings: a band that falls towards the tips.
    leading = 0.15 - 0.35 * abs(x)
    if abs(x) < 0.85 and leading - 0.22 < y < leading:
        return True
    if -0.8 < y < -0.6 and abs(x) < 0.35:
        return True
    return False


def pixel(size, px, py):
    # Four samples a pixel for smooth edges; BGRA.
    blue = (0xB0, 0x5A, 0x1E)
    white = (0xFF, 0xFF, 0xFF)
    cover = 0
    plane = 0
    for sx in (0.25, 0.75):
        for sy in (0.25, 0.75):
            x = (px + sx) / size * 2 - 1
            y = 1 - (py + sy) / size * 2
            if math.hypot(x, y) <= 0.97:
                cover += 1
                if inside_aircraft(x, y):
                    plane += 1
    if cover == 0:
        return (0, 0, 0, 0)
    mix = plane / cover
    colour = tuple(round(b * (1 - mix) + w * mix) for b, w in zip(blue, white))
    return colour + (round(255 * cover / 4),)


def image(size):
    rows = []
    for py in reversed(range(size)):  # bottom-up, as in a bitmap
        rows.append(b"".join(struct.pack("BBBB", *pixel(size, px, py)) for px in range(size)))
    mask_row = ((size + 31) // 32) * 4
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    return header + b"".join(rows) + b"\0" * mask_row * size


def main():
    sizes = (16, 32, 48)
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(sys.argv[1], "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main()
