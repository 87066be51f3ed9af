#!/usr/bin/python3
"""Draws a terminal screen captured with its colours (tmux capture-pane -e) as a PNG.

Usage: ansi_to_png.py OUTPUT.png < capture

Reads the SGR colour sequences tmux writes (16 colours, 256 colours, true colour,
bold and reverse) and draws every cell in DejaVu Sans Mono.
"""
import re
import sys

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
FONT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"
SIZE = 16
COLS, ROWS = 80, 25
DEFAULT_FG, DEFAULT_BG = (229, 229, 229), (0, 0, 0)

# The 16 colours as xterm shows them, then the 6 x 6 x 6 cube and the grey ramp.
BASE = [(0, 0, 0), (205, 0, 0), (0, 205, 0), (205, 205, 0), (0, 0, 238), (205, 0, 205),
        (0, 205, 205), (229, 229, 229), (127, 127, 127), (255, 0, 0), (0, 255, 0),
        (255, 255, 0), (92, 92, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
LEVELS = [0, 95, 135, 175, 215, 255]
PALETTE = BASE + [(LEVELS[i // 36], LEVELS[i // 6 % 6], LEVELS[i % 6]) for i in range(216)] + [
    (8 + 10 * i,) * 3 for i in range(24)]

SGR = re.compile(r"\x1b\[([0-9;:]*)m")


class Pen:
    def __init__(self):
        self.reset()

    def reset(self):
        self.fg, self.bg, self.bold, self.reverse = None, None, False, False

    def apply(self, params):
        codes = [int(p) if p else 0 for p in re.split("[;:]", params)] if params else [0]
        i = 0
        while i < len(codes):
            c = codes[i]
            if c == 0:
                self.reset()
            elif c == 1:
                self.bold = True
            elif c == 22:
                self.bold = False
            elif c == 7:
                self.reverse = True
            elif c == 27:
                self.reverse = False
            elif 30 <= c <= 37:
                self.fg = PALETTE[c - 30]
            elif 90 <= c <= 97:
                self.fg = PALETTE[c - 90 + 8]
            elif 40 <= c <= 47:
                self.bg = PALETTE[c - 40]
            elif 100 <= c <= 107:
                self.bg = PALETTE[c - 100 + 8]
            elif c == 39:
                self.fg = None
            elif c == 49:
                self.bg = None
            elif c in (38, 48) and i + 1 < len(codes):
                if codes[i + 1] == 5 and i + 2 < len(codes):
                    colour = PALETTE[codes[i + 2] % 256]
                    i += 2
                elif codes[i + 1] == 2 and i + 4 < len(codes):
                    colour = tuple(codes[i + 2:i + 5])
                    i += 4
                else:
                    colour = None
                if c == 38:
                    self.fg = colour
                else:
                    self.bg = colour
            i += 1

    def colours(self):
        fg, bg = self.fg or DEFAULT_FG, self.bg or DEFAULT_BG
        return (bg, fg) if self.reverse else (fg, bg)


def cells(text):
    """The screen as rows of (character, foreground, background, bold)."""
    pen = Pen()
    rows = []
    for line in text.split("\n")[:ROWS]:
        row, at = [], 0
        for m in SGR.finditer(line):
            for ch in line[at:m.start()]:
                row.append((ch, *pen.colours(), pen.bold))
            pen.apply(m.group(1))
            at = m.end()
        for ch in line[at:]:
            row.append((ch, *pen.colours(), pen.bold))
        # tmux leaves out the blanks at the end of a row; they keep the last colours.
        while len(row) < COLS:
            row.append((" ", *pen.colours(), pen.bold))
        rows.append(row[:COLS])
    while len(rows) < ROWS:
        rows.append([(" ", DEFAULT_FG, DEFAULT_BG, False)] * COLS)
    return rows


def render(rows):
    """The screen's rows of (character, foreground, background, bold) as an image."""
    font, bold = ImageFont.truetype(FONT, SIZE), ImageFont.truetype(FONT_BOLD, SIZE)
    width = round(font.getlength("M"))
    ascent, descent = font.getmetrics()
    height = ascent + descent
    image = Image.new("RGB", (COLS * width, ROWS * height), DEFAULT_BG)
    draw = ImageDraw.Draw(image)
    for y, row in enumerate(rows):
        for x, (ch, fg, bg, is_bold) in enumerate(row):
            box = (x * width, y * height, (x + 1) * width - 1, (y + 1) * height - 1)
            draw.rectangle(box, fill=bg)
            if ch == " ":
                continue
            if "\u2500" <= ch <= "\u257f":
                draw_box_char(draw, ch, box, fg)
            else:
                draw.text((x * width, y * height), ch, font=bold if is_bold else font, fill=fg)
    return image


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    render(cells(sys.stdin.read())).save(sys.argv[1], "PNG")


# Box-drawing characters are drawn as lines that meet the cell's edges, so that
# frames join without gaps whatever the font's metrics.
LINES = {
    "─": "h", "│": "v", "┌": "rd", "┐": "ld", "└": "ru", "┘": "lu",
    "═": "H", "║": "V", "╔": "RD", "╗": "LD", "╚": "RU", "╝": "LU",
}


def draw_box_char(draw, ch, box, colour):
    x0, y0, x1, y1 = box
    cx, cy = (x0 + x1) // 2, (y0 + y1) // 2
    kind = LINES.get(ch)
    if kind is None:
        return
    gap = 2 if kind.isupper() else 0
    offsets = (-gap, gap) if gap else (0,)
    k = kind.lower()
    for o in offsets:
        if k == "h":
            draw.line((x0, cy + o, x1, cy + o), fill=colour)
        elif k == "v":
            draw.line((cx + o, y0, cx + o, y1), fill=colour)
    if len(k) == 2:
        horizontal, vertical = k[0], k[1]
        for o in offsets:
            hx = x1 if horizontal == "r" else x0
            vy = y1 if vertical == "d" else y0
            cyo = cy + (o if vertical == "d" else -o)
            cxo = cx + (o if horizontal == "r" else -o)
            draw.line((cxo, cyo, hx, cyo), fill=colour)
            draw.line((cxo, cyo, cxo, vy), fill=colour)


if __name__ == "__main__":
    main()
