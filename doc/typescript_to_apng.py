#!/usr/bin/python3
"""Replays a recorded terminal session through libvterm as an animated PNG.

Usage: typescript_to_apng.py TYPESCRIPT TIMING OUTPUT.png START END

TYPESCRIPT and TIMING are what `script -O TYPESCRIPT -T TIMING` recorded: the bytes
the program wrote and, per chunk, the seconds before it and its length. Every chunk
is fed to an 80 x 25 libvterm screen; each screen that differs from the one before
is a frame, shown for the time until the next chunk came, as the program timed it.
The picture runs from the last settled screen (nothing written after it for 0.3 s)
showing START before END first shows, to the first settled screen after the last
one showing END. Waits for the user
longer than HOLD seconds are shortened to HOLD; the animation's own frames keep
their true timing.
"""
import ctypes
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ansi_to_png import COLS, DEFAULT_BG, DEFAULT_FG, PALETTE, ROWS, render  # noqa: E402

HOLD = 1.5
SETTLED = 0.3


class Pos(ctypes.Structure):
    _fields_ = [("row", ctypes.c_int), ("col", ctypes.c_int)]


class Cell(ctypes.Structure):
    _fields_ = [("chars", ctypes.c_uint32 * 6), ("width", ctypes.c_char),
                ("attrs", ctypes.c_uint32), ("fg", ctypes.c_uint8 * 4),
                ("bg", ctypes.c_uint8 * 4)]


class Screen:
    """An 80 x 25 terminal emulated by libvterm."""

    def __init__(self):
        self.lib = ctypes.CDLL("libvterm.so.0")
        self.lib.vterm_new.restype = ctypes.c_void_p
        self.lib.vterm_obtain_screen.restype = ctypes.c_void_p
        self.lib.vterm_obtain_screen.argtypes = [ctypes.c_void_p]
        self.lib.vterm_set_utf8.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.lib.vterm_screen_reset.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.lib.vterm_screen_enable_altscreen.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.lib.vterm_input_write.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
        self.lib.vterm_screen_get_cell.argtypes = [ctypes.c_void_p, Pos, ctypes.POINTER(Cell)]
        self.vt = self.lib.vterm_new(ROWS, COLS)
        self.lib.vterm_set_utf8(self.vt, 1)
        self.screen = self.lib.vterm_obtain_screen(self.vt)
        self.lib.vterm_screen_enable_altscreen(self.screen, 1)
        self.lib.vterm_screen_reset(self.screen, 1)

    def write(self, data):
        self.lib.vterm_input_write(self.vt, data, len(data))

    @staticmethod
    def colour(c, default):
        kind = c[0]
        if kind & 0x06:  # the terminal's default foreground or background
            return default
        if kind & 0x01:  # a palette entry
            return PALETTE[c[1]]
        return (c[1], c[2], c[3])

    def rows(self):
        """The screen as rows of (character, foreground, background, bold)."""
        cell = Cell()
        rows = []
        for y in range(ROWS):
            row = []
            for x in range(COLS):
                self.lib.vterm_screen_get_cell(self.screen, Pos(y, x), ctypes.byref(cell))
                ch = chr(cell.chars[0]) if cell.chars[0] else " "
                fg = self.colour(cell.fg, DEFAULT_FG)
                bg = self.colour(cell.bg, DEFAULT_BG)
                if cell.attrs & 0x20:  # reverse
                    fg, bg = bg, fg
                row.append((ch, fg, bg, bool(cell.attrs & 0x01)))
            rows.append(tuple(row))
        return tuple(rows)


def text_of(rows):
    return "\n".join("".join(c[0] for c in row) for row in rows)


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    typescript, timing, output, start, end = sys.argv[1:]
    data = open(typescript, "rb").read()
    data = data[data.index(b"\n") + 1:]  # the header line of `script`
    screen = Screen()
    frames = []  # (seconds since the recording began, rows)
    at, now = 0, 0.0
    for line in open(timing):
        delay, length = line.split()[-2:]
        now += float(delay)
        screen.write(data[at:at + int(length)])
        at += int(length)
        rows = screen.rows()
        if not frames or frames[-1][1] != rows:
            frames.append((now, rows))
    texts = [text_of(rows) for _, rows in frames]

    def settled(i):
        return i == len(frames) - 1 or frames[i + 1][0] - frames[i][0] >= SETTLED

    first_end = min(i for i, t in enumerate(texts) if end in t)
    last_end = max(i for i, t in enumerate(texts) if end in t)
    first = max(i for i in range(first_end) if start in texts[i] and settled(i))
    last = min(i for i in range(last_end + 1, len(frames)) if settled(i))
    chosen = frames[first:last + 1]
    durations = [min(b[0] - a[0], HOLD) for a, b in zip(chosen, chosen[1:])] + [HOLD]
    images = [render(rows) for _, rows in chosen]
    images[0].save(output, save_all=True, append_images=images[1:],
                   duration=[round(d * 1000) for d in durations], loop=0, optimize=True)
    print("%s: %d frames, %.2f s, %d bytes" % (output, len(images), sum(durations),
                                                os.path.getsize(output)))


if __name__ == "__main__":
    main()
