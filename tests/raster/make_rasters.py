"""Writes the raster fixtures of the raster tests into the folder given:
GeoTIFFs with tifffile's own GeoTIFF tags, an image with a world file, and
damaged TIFFs. Every picture is four coloured quarters, so that where the
program draws them can be measured."""
import os
import struct
import sys
import zlib

import numpy as np
import tifffile

RED, GREEN, BLUE, YELLOW = (220, 30, 30), (30, 180, 60), (40, 60, 210), (240, 220, 20)


def quarters(width, height):
    img = np.zeros((height, width, 3), np.uint8)
    img[: height // 2, : width // 2] = RED
    img[: height // 2, width // 2 :] = GREEN
    img[height // 2 :, : width // 2] = BLUE
    img[height // 2 :, width // 2 :] = YELLOW
    return img


def geo_tags(scale, origin, epsg, projected):
    keys = [1, 1, 0, 3, 1024, 0, 1, 1 if projected else 2, 1025, 0, 1, 1]
    keys += [3072 if projected else 2048, 0, 1, epsg]
    return [
        (33550, "d", 3, (scale, scale, 0.0), True),
        (33922, "d", 6, (0, 0, 0, origin[0], origin[1], 0), True),
        (34735, "H", len(keys), tuple(keys), True),
    ]


def write_png(path, img):
    h, w, _ = img.shape
    raw = b"".join(b"\0" + img[y].tobytes() for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw)))
        f.write(chunk(b"IEND", b""))


def main(folder):
    # UTM zone 33 north, 10 m pixels, 200 x 100 pixels from (500000, 5000000).
    tifffile.imwrite(os.path.join(folder, "utm.tif"), quarters(200, 100), photometric="rgb",
                     extratags=geo_tags(10.0, (500000.0, 5000000.0), 32633, True))
    # Longitude and latitude, tenth-degree pixels.
    tifffile.imwrite(os.path.join(folder, "geo.tif"), quarters(60, 40), photometric="rgb",
                     extratags=geo_tags(0.1, (10.0, 50.0), 4326, False))
    # A PNG placed by its world file: 2 m pixels, the first pixel's centre at (500001, 4999999).
    write_png(os.path.join(folder, "plan.png"), quarters(100, 50))
    with open(os.path.join(folder, "plan.pgw"), "w") as f:
        f.write("2.0\n0.0\n0.0\n-2.0\n500001.0\n4999999.0\n")
    # An image that nothing places.
    write_png(os.path.join(folder, "loose.png"), quarters(40, 20))
    # Damaged TIFFs: strips beyond the end, a size no memory holds, no size at all.
    tifffile.imwrite(os.path.join(folder, "good.tif"), quarters(64, 64), photometric="rgb")
    data = bytearray(open(os.path.join(folder, "good.tif"), "rb").read())
    tiff = tifffile.TiffFile(os.path.join(folder, "good.tif"))
    page = tiff.pages[0]
    offsets_tag = page.tags["StripOffsets"]
    width_tag = page.tags["ImageWidth"]
    tiff.close()

    def patched(tag, value, fmt):
        out = bytearray(data)
        at = tag.valueoffset
        if tag.count == 1:
            struct.pack_into("<" + fmt, out, at, value)
        else:
            pointer = struct.unpack_from("<I", out, at)[0]
            for i in range(tag.count):
                struct.pack_into("<" + fmt, out, pointer + 4 * i, value)
        return out

    open(os.path.join(folder, "badstrips.tif"), "wb").write(patched(offsets_tag, 0x7FFFFF00, "I"))
    open(os.path.join(folder, "huge.tif"), "wb").write(patched(width_tag, 2000000000, "I" if width_tag.dtype == 4 else "H"))
    # Only the header and one tag: no image size.
    open(os.path.join(folder, "nosize.tif"), "wb").write(
        b"II*\x00\x08\x00\x00\x00" + struct.pack("<H", 1) + struct.pack("<HHII", 262, 3, 1, 2) + b"\0\0\0\0")


if __name__ == "__main__":
    main(sys.argv[1])
