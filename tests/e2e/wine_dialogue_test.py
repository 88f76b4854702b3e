#!/usr/bin/env python3
"""Dialogues of the Windows program in Wine's console, inside tmux.

    wine_dialogue_test.py PROGRAM.exe PALETTE.pal

A private tmux server runs PROGRAM.exe under Wine as its pane's first
output, at 80 x 25, in a folder holding PALETTE.pal as sunset.pal. The test
waits for the prompt, edits its way to "sunset" with the line editor's keys
(Esc, Backspace, Left, Del, Ins and characters) and presses Enter, checks the
screen's rows and the title bar's colours, presses a key, then checks the
exit status (written by the pane's shell) and the 770 bytes of SUNSET.BPA,
worked out here from the palette's own numbers. A second run types a few
characters and Ctrl-C: the break, its key wait, and exit status 130. A
third pastes a text at the final key wait (tmux's paste-buffer) whose
first character ends the run: nothing of its rest reaches the shell that
follows the program in the pane (Wine's console goes with the program, so
what this shows is the whole of Wine and the program; the discard of the
queued input records itself is tested on the fake console). Every
wait polls with a deadline. Each run has a tmux server of its own, its
socket in a folder of its own that goes with it; no key is typed before
Wine's console has turned the terminal's echo off.

Wine's prefix is WINEPREFIX when it is set, else a throwaway one made here.
Every Wine process starts through tools/windows/wine-run.sh, as the other
tests' do (the C.UTF-8 locale, no randomised address space, Wine's errors
about the address space shown); tmux runs in the C.UTF-8 locale too.
Exits 77 (skipped) when Wine is not installed; tmux is required.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time

SKIPPED = 77
TITLE_ROW = " " * 35 + "VELDRASK" + " " * 37
PROMPT = " JASC palette filename (without extention)? "
# The rows of the finished dialogue, 1 to 8, trailing blanks left off.
DIALOGUE = [
    " " * 35 + "VELDRASK",
    "",
    PROMPT + "sunset",
    "",
    " Done, Saved as SUNSET.BPA",
    " Rename it to BLOOD.PAL before adding it to the BLOOD.RFF",
    "",
    " Press any key to exit...",
]
# Yellow on red, from the first column to the last: the title's attribute
# 4Eh as Wine's console sends it (bright yellow 93, red 41), and nothing
# else until the row's end.
TITLE_LINE = re.compile(r"(?:\x1b\[93m\x1b\[41m|\x1b\[41m\x1b\[93m)" + re.escape(TITLE_ROW) + r"(?:\x1b\[[0-9;]*m)*")


WINE_RUN = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../tools/windows/wine-run.sh"))


class Failure(Exception):
    pass


def wine_loader():
    return shutil.which("wine") or shutil.which("wine64")


def expected_binary_palette(path):
    """Red, green and blue of the 256 entries as bytes, then CR LF."""
    with open(path, "rb") as source:
        lines = source.read().split(b"\r\n")
    values = []
    for line in lines[3:259]:
        values.extend(int(part) for part in line.split()[:3])
    return bytes(values) + b"\r\n"


class Pane:
    """The one pane of a tmux server of its own, whose socket lies in a
    temporary folder of its own: no other server, nor this one's
    predecessor while it shuts down, can answer on it."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="veldrask-tmux-")
        self.socket = os.path.join(self.folder, "socket")
        self.server_pid = None
        self.tty = None

    def tmux(self, *args, check=True):
        env = dict(os.environ, SHELL="/bin/sh", LC_ALL="C.UTF-8")
        env.pop("TMUX", None)
        result = subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null", *args], capture_output=True,
                                text=True, env=env, stdin=subprocess.DEVNULL)
        if check and result.returncode != 0:
            raise Failure(f"tmux {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def start(self, *args):
        self.tmux("new-session", "-d", *args)
        pid, self.tty = self.tmux("display-message", "-p", "#{pid} #{pane_tty}").split()
        self.server_pid = int(pid)

    def close(self):
        """Kills the server, waits until its process is gone (kill-server
        returns before), then removes the socket's folder."""
        self.tmux("kill-server", check=False)
        if self.server_pid is not None and not poll_until(lambda: process_gone(self.server_pid), 10, 0.02):
            os.kill(self.server_pid, signal.SIGKILL)
        shutil.rmtree(self.folder, ignore_errors=True)

    def echoes(self):
        """Whether the pane's terminal still echoes what is typed."""
        try:
            fd = os.open(self.tty, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        except OSError:
            return True
        try:
            return bool(termios.tcgetattr(fd)[3] & termios.ECHO)
        finally:
            os.close(fd)

    def rows(self, escapes=False):
        args = ["capture-pane", "-p"] + (["-e", "-N"] if escapes else [])
        return self.tmux(*args).split("\n")

    def wait_for(self, what, condition, seconds):
        rows = poll_until(lambda: rows if condition(rows := self.rows()) else None, seconds)
        if rows is None:
            raise Failure(f"no {what} within {seconds} s; the pane shows:\n" + "\n".join(self.rows()))
        return rows

    def wait_for_prompt(self, seconds):
        """The empty prompt on the screen, and the terminal's echo off: Wine
        turns it off a little after the prompt is drawn, and a key typed
        before would be echoed over the screen."""
        self.wait_for("prompt", prompt_row_is(""), seconds)
        if not poll_until(lambda: not self.echoes(), seconds, 0.01):
            raise Failure(f"the pane's terminal still echoes {seconds} s after the prompt")


def poll_until(check, seconds, interval=0.05, between=lambda: None):
    """Looks with `check` every `interval` seconds, calling `between` after
    each look that finds nothing, until it gives something true, which it
    gives back; None once `seconds` have passed."""
    deadline = time.monotonic() + seconds
    while True:
        found = check()
        if found:
            return found
        if time.monotonic() > deadline:
            return None
        between()
        time.sleep(interval)


def process_gone(pid):
    """Gone, or a zombie that nobody has reaped yet."""
    try:
        os.kill(pid, 0)
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
    except (OSError, IndexError):
        return True


def make_prefix():
    prefix = tempfile.mkdtemp(prefix="veldrask-wine-")
    env = dict(os.environ, WINEPREFIX=prefix, WINEDLLOVERRIDES="mscoree,mshtml=")
    subprocess.run([WINE_RUN, "wineboot.exe", "-i"], env=env, capture_output=True, check=False)
    subprocess.run(["wineserver", "-w"], env=env, check=False)
    return prefix


# Editing keys through Wine's console, each step awaited on the prompt's
# row: what to send (tmux key names, or text after "-l") and the line then.
EDITING = [
    (["-l", "junk"], "junk"),
    (["Escape"], ""),  # erases the line
    (["-l", "sunsxtq"], "sunsxtq"),
    (["BSpace"], "sunsxt"),
    (["Left", "Left", "DC"], "sunst"),  # Del takes the character under the cursor
    (["IC", "e"], "sunset"),  # Ins: insert mode
]


def prompt_row_is(line):
    return lambda rows: len(rows) > 2 and rows[2] == (PROMPT + line).rstrip()


def wait_for_status(folder, after, between=lambda: None):
    """Waits up to 30 s until the pane's shell has written the program's
    exit status, calling `between` at each look that finds none; gives that
    status. `after` says what was to end the program."""
    status_file = os.path.join(folder, "status")

    def written_status():
        if not os.path.exists(status_file):
            return None
        with open(status_file) as written:
            status = written.read()
        return status.strip() if status.endswith("\n") else None

    status = poll_until(written_status, 30, between=between)
    if status is None:
        raise Failure(f"the program did not end within 30 s of {after}")
    return status


def status_after_a_key(pane, folder):
    """Presses a key, again every half second (a key wait may first drop
    the keys typed before it), until the program has ended; gives its exit
    status."""
    next_key = 0.0

    def press_when_due():
        nonlocal next_key
        if time.monotonic() >= next_key:
            pane.tmux("send-keys", "x")
            next_key = time.monotonic() + 0.5

    return wait_for_status(folder, "pressing keys", press_when_due)


def check_conversion(pane, folder, palette):
    pane.wait_for_prompt(60)
    for keys, line in EDITING:
        pane.tmux("send-keys", *keys)
        pane.wait_for(f"line {line!r} after {' '.join(keys)}", prompt_row_is(line), 10)
    pane.tmux("send-keys", "Enter")
    rows = pane.wait_for("final key wait", lambda rows: len(rows) > 7 and rows[7] == DIALOGUE[7], 30)
    if rows[:8] != DIALOGUE:
        raise Failure("rows 1 to 8 differ:\n" + "\n".join(rows[:8]))
    title = pane.rows(escapes=True)[0]
    if not TITLE_LINE.fullmatch(title):
        raise Failure(f"row 1 is not yellow on red from its first column: {title!r}")
    status = status_after_a_key(pane, folder)
    if status != "0":
        raise Failure(f"exit status {status}, not 0")
    with open(os.path.join(folder, "SUNSET.BPA"), "rb") as written:
        output = written.read()
    if output != expected_binary_palette(palette):
        raise Failure(f"SUNSET.BPA differs from the palette's numbers ({len(output)} bytes)")


def check_break(pane, folder, palette):
    """Ctrl-C reaches the program as Wine's console control notification,
    which the host turns into the key: the line editor's break."""
    pane.wait_for_prompt(60)
    pane.tmux("send-keys", "-l", "abc")
    pane.wait_for("line 'abc'", prompt_row_is("abc"), 10)
    pane.tmux("send-keys", "C-c")
    pane.wait_for("break", lambda rows: len(rows) > 3 and rows[2] == PROMPT + "abc*Break*"
                  and rows[3] == "Hit any key to return to system", 10)
    status = status_after_a_key(pane, folder)
    if status != "130":
        raise Failure(f"exit status {status} after the break, not 130")
    if os.path.exists(os.path.join(folder, "SUNSET.BPA")) or os.path.exists(os.path.join(folder, "ABC.BPA")):
        raise Failure("a file was written after the break")


def check_paste(pane, folder, palette):
    """A text pasted at the final key wait: its first character ends the
    run, and nothing of the rest reaches the shell that follows the
    program in the pane (it would run touch RAN-A)."""
    pane.wait_for_prompt(60)
    pane.tmux("send-keys", "-l", "sunset")
    pane.wait_for("line 'sunset'", prompt_row_is("sunset"), 10)
    pane.tmux("send-keys", "Enter")
    pane.wait_for("final key wait", lambda rows: len(rows) > 7 and rows[7] == DIALOGUE[7], 30)
    paste = os.path.join(folder, "paste")
    with open(paste, "w") as text:
        text.write("q" * 2000 + "\rtouch RAN-A\r")
    pane.tmux("load-buffer", paste)
    pane.tmux("paste-buffer", "-d")
    status = wait_for_status(folder, "the paste")
    if status != "0":
        raise Failure(f"exit status {status} after the paste, not 0")
    # The shell has run what it got before this command once DONE exists.
    pane.tmux("send-keys", "-l", "touch DONE")
    pane.tmux("send-keys", "Enter")
    if not poll_until(lambda: os.path.exists(os.path.join(folder, "DONE")), 30):
        raise Failure("the shell after the program did not run touch DONE")
    if os.path.exists(os.path.join(folder, "RAN-A")):
        raise Failure("the rest of the paste ran as a command in the shell after the program")


def run_session(check, program, palette, prefix):
    folder = tempfile.mkdtemp(prefix="veldrask-dialogue-")
    pane = Pane()
    try:
        shutil.copyfile(palette, os.path.join(folder, "sunset.pal"))
        # Wine draws its console from the terminal's top-left corner: nothing
        # may be printed in the pane before it starts. Ctrl-C also interrupts
        # the pane's shell, which ignores it so as to write the status; Wine
        # sets its own handler.
        command = f"trap '' INT; '{WINE_RUN}' '{program}'; echo $? > status; exec sh"
        pane.start("-x", "80", "-y", "25", "-c", folder, "-e", f"WINEPREFIX={prefix}", command)
        check(pane, folder, palette)
    finally:
        pane.close()
        shutil.rmtree(folder, ignore_errors=True)


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        return 2
    program, palette = (os.path.abspath(path) for path in sys.argv[1:])
    if wine_loader() is None:
        print("SKIPPED: Wine is not installed (Debian: wine wine64), so the Windows program cannot run here")
        return SKIPPED
    if shutil.which("tmux") is None:
        print("FAILED: tmux is needed to give Wine's console a terminal (Debian: tmux)")
        return 1
    own_prefix = None if os.environ.get("WINEPREFIX") else make_prefix()
    try:
        for check in (check_conversion, check_break, check_paste):
            run_session(check, program, palette, own_prefix or os.environ["WINEPREFIX"])
            print(f"passed: {check.__name__}")
    except Failure as failure:
        print(f"FAILED: {failure}")
        return 1
    finally:
        if own_prefix:
            # The prefix goes only once its server has ended.
            for ending in ("-k", "-w"):
                subprocess.run(["wineserver", ending], env=dict(os.environ, WINEPREFIX=own_prefix), check=False)
            shutil.rmtree(own_prefix, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
