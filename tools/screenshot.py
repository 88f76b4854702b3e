#!/usr/bin/env python3
"""Renders a terminal capture with its colours (tmux capture-pane -p -e) as an
SVG picture of a PC colour text screen.

    screenshot.py [--cursor "FLAG X Y"] [--columns 80] [--rows 25] < capture > picture.svg

The capture is text with SGR escape sequences. Colours 0 to 15 are drawn in
the 16 colours of the PC text screen; the 256-colour and direct-colour forms
are understood too. The cursor, when its flag is 1, is drawn as an underline.
"""
import argparse
import html
import re
import sys

# The 16 PC text colours in ANSI order (black, red, green, yellow/brown, blue,
# magenta, cyan, white), then their bright forms.
ANSI_COLOURS = [
    "#000000", "#aa0000", "#00aa00", "#aa5500", "#0000aa", "#aa00aa", "#00aaaa", "#aaaaaa",
    "#555555", "#ff5555", "#55ff55", "#ffff55", "#5555ff", "#ff55ff", "#55ffff", "#ffffff",
]
DEFAULT_FG = 7
DEFAULT_BG = 0

CELL_W = 10
CELL_H = 20
FONT_SIZE = 16
BASELINE = 15
PAD = 12

SEQUENCE = re.compile(r"\x1b\[([0-9;:]*)([A-Za-z])|\x1b[()][0-9A-Za-z]|\x1b.")


def colour_256(n):
    if n < 16:
        return ANSI_COLOURS[n]
    if n < 232:
        n -= 16
        steps = [0, 95, 135, 175, 215, 255]
        return "#%02x%02x%02x" % (steps[n // 36], steps[n // 6 % 6], steps[n % 6])
    level = 8 + (n - 232) * 10
    return "#%02x%02x%02x" % (level, level, level)


class Pen:
    def __init__(self):
        self.reset()

    def reset(self):
        self.fg = None  # None: the default colour
        self.bg = None
        self.bold = False
        self.reverse = False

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
                self.fg = c - 30
            elif c == 39:
                self.fg = None
            elif 40 <= c <= 47:
                self.bg = c - 40
            elif c == 49:
                self.bg = None
            elif 90 <= c <= 97:
                self.fg = c - 90 + 8
            elif 100 <= c <= 107:
                self.bg = c - 100 + 8
            elif c in (38, 48) and i + 1 < len(codes):
                if codes[i + 1] == 5 and i + 2 < len(codes):
                    value = colour_256(codes[i + 2])
                    i += 2
                elif codes[i + 1] == 2 and i + 4 < len(codes):
                    value = "#%02x%02x%02x" % tuple(codes[i + 2:i + 5])
                    i += 4
                else:
                    value = None
                if value is not None:
                    if c == 38:
                        self.fg = value
                    else:
                        self.bg = value
            i += 1

    def colours(self):
        fg = DEFAULT_FG if self.fg is None else self.fg
        bg = DEFAULT_BG if self.bg is None else self.bg
        if isinstance(fg, int):
            # Bold on one of the eight dark colours shows the bright one, as a
            # PC screen's intensity bit does.
            fg = ANSI_COLOURS[fg + 8 if self.bold and fg < 8 else fg]
        if isinstance(bg, int):
            bg = ANSI_COLOURS[bg]
        return (bg, fg) if self.reverse else (fg, bg)


def parse(capture, columns, rows):
    """The screen as rows of (character, foreground, background) cells."""
    blank = (" ", ANSI_COLOURS[DEFAULT_FG], ANSI_COLOURS[DEFAULT_BG])
    screen = [[blank] * columns for _ in range(rows)]
    pen = Pen()
    for y, line in enumerate(capture.split("\n")[:rows]):
        x = 0
        pos = 0
        while pos < len(line):
            match = SEQUENCE.match(line, pos)
            if match:
                if match.group(2) == "m":
                    pen.apply(match.group(1))
                pos = match.end()
                continue
            ch = line[pos]
            pos += 1
            if ch == "\r" or x >= columns:
                continue
            fg, bg = pen.colours()
            screen[y][x] = (ch, fg, bg)
            x += 1
    return screen


def svg(screen, cursor):
    rows = len(screen)
    columns = len(screen[0])
    width = columns * CELL_W + 2 * PAD
    height = rows * CELL_H + 2 * PAD
    out = [
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
        % (width, height, width, height),
        '<rect width="%d" height="%d" fill="%s"/>' % (width, height, ANSI_COLOURS[DEFAULT_BG]),
    ]
    # Backgrounds, one rectangle per run of equal colour.
    for y, row in enumerate(screen):
        x = 0
        while x < columns:
            bg = row[x][2]
            end = x
            while end < columns and row[end][2] == bg:
                end += 1
            if bg != ANSI_COLOURS[DEFAULT_BG]:
                out.append('<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>'
                           % (PAD + x * CELL_W, PAD + y * CELL_H, (end - x) * CELL_W, CELL_H, bg))
            x = end
    # Characters, each in its own cell so that the grid never drifts.
    out.append('<g font-family="DejaVu Sans Mono, monospace" font-size="%d" text-anchor="middle">' % FONT_SIZE)
    for y, row in enumerate(screen):
        for x, (ch, fg, _) in enumerate(row):
            if ch == " ":
                continue
            out.append('<text x="%g" y="%d" fill="%s">%s</text>'
                       % (PAD + x * CELL_W + CELL_W / 2, PAD + y * CELL_H + BASELINE, fg, html.escape(ch)))
    out.append("</g>")
    if cursor is not None:
        x, y = cursor
        if 0 <= x < columns and 0 <= y < rows:
            out.append('<rect x="%d" y="%d" width="%d" height="2" fill="%s"/>'
                       % (PAD + x * CELL_W, PAD + y * CELL_H + CELL_H - 3, CELL_W, screen[y][x][1]))
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cursor", default="0 0 0", help='tmux "#{cursor_flag} #{cursor_x} #{cursor_y}"')
    parser.add_argument("--columns", type=int, default=80)
    parser.add_argument("--rows", type=int, default=25)
    args = parser.parse_args()
    flag, cx, cy = (int(v) for v in args.cursor.split())
    capture = sys.stdin.buffer.read().decode("utf-8", errors="replace")
    screen = parse(capture, args.columns, args.rows)
    sys.stdout.write(svg(screen, (cx, cy) if flag == 1 else None))


if __name__ == "__main__":
    main()
