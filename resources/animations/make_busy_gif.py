#!/usr/bin/env python3
"""Draws busy.gif, the update pages' busy animation: twelve dots on a ring, one of them bright,
turning once a second. Authoring aid only; the GIF is committed and compiled into the program.

    cd resources/animations && python3 make_busy_gif.py
"""
import math
import struct

SIZE = 40          # pixels, square
DOTS = 12
FRAME_MS = 80      # a little under one turn a second
RING = 14          # radius of the ring of dots
DOT = 3.2          # radius of one dot
SCALE = 4          # supersampling for smooth edges

# Index 0 is transparent; 1..8 go from the background-pale to the program's blue (#5a7dbd).
LEVELS = 8
BLUE = (0x5A, 0x7D, 0xBD)
PALE = (0xDD, 0xE5, 0xF3)


def palette():
    colours = [(255, 255, 255)]
    for i in range(LEVELS):
        t = i / (LEVELS - 1)
        colours.append(tuple(round(p + (b - p) * t) for p, b in zip(PALE, BLUE)))
    while len(colours) < 16:
        colours.append((0, 0, 0))
    return colours


def frame(step):
    pixels = bytearray(SIZE * SIZE)
    centre = SIZE / 2
    for d in range(DOTS):
        age = (step - d) % DOTS  # 0: the bright dot; older dots fade
        level = max(1, LEVELS - age)
        angle = 2 * math.pi * d / DOTS - math.pi / 2
        cx = centre + RING * math.cos(angle)
        cy = centre + RING * math.sin(angle)
        for y in range(int(cy - DOT - 1), int(cy + DOT + 2)):
            for x in range(int(cx - DOT - 1), int(cx + DOT + 2)):
                inside = 0
                for sy in range(SCALE):
                    for sx in range(SCALE):
                        px = x + (sx + 0.5) / SCALE
                        py = y + (sy + 0.5) / SCALE
                        inside += (px - cx) ** 2 + (py - cy) ** 2 <= DOT * DOT
                # GIF has no partial transparency: a pixel belongs to the dot when half covered.
                if inside * 2 >= SCALE * SCALE and 0 <= x < SIZE and 0 <= y < SIZE:
                    pixels[y * SIZE + x] = level
    return bytes(pixels)


def lzw(data, min_code_size):
    """GIF's variable-width LZW, with a clear code whenever the table fills."""
    clear = 1 << min_code_size
    end = clear + 1
    out = bytearray()
    bits = 0
    nbits = 0

    def emit(code, width):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    def reset():
        return {bytes([i]): i for i in range(clear)}, end + 1, min_code_size + 1

    table, next_code, width = reset()
    emit(clear, width)
    current = b""
    for byte in data:
        candidate = current + bytes([byte])
        if candidate in table:
            current = candidate
            continue
        emit(table[current], width)
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear, width)
            table, next_code, width = reset()
        current = bytes([byte])
    if current:
        emit(table[current], width)
    emit(end, width)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out.append(len(chunk))
        out += chunk
    out.append(0)
    return bytes(out)


def main():
    colours = palette()
    gif = bytearray(b"GIF89a")
    gif += struct.pack("<HHBBB", SIZE, SIZE, 0xF3, 0, 0)  # global table of 16 colours
    for colour in colours:
        gif += bytes(colour)
    gif += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for step in range(DOTS):
        # Graphic control: restore to background, transparent index 0, the frame's delay.
        gif += struct.pack("<BBBBHBB", 0x21, 0xF9, 4, 0x09, FRAME_MS // 10, 0, 0)
        gif += struct.pack("<BHHHHB", 0x2C, 0, 0, SIZE, SIZE, 0)
        gif.append(4)  # minimum code size for 16 colours
        gif += blocks(lzw(frame(step), 4))
    gif.append(0x3B)
    with open("busy.gif", "wb") as out:
        out.write(gif)


if __name__ == "__main__":
    main()
