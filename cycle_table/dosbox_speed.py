#!/usr/bin/env python3
"""How fast INTRO.EXE runs in DOSBox 0.74 at fixed cycle settings, counted in emulated time.

For each setting DOSBox runs with `core=normal` and `cycles=fixed N` on its own X server. Once
the intro shows mode 13h, DOSBox's video capture is switched on: it writes one ZMBV frame per
emulated refresh, however fast the host runs it. After enough scene passes the capture is
switched off, ffmpeg decodes it, and every frame is classified by its palette and lit rows
(26..159):

  F  white flash: DAC entry 0 is white and shows in the lit rows (a scene being composed)
  T  title:       the lit pixels (values 129..254) are yellow
  G  greetings:   the lit pixels are green
  D  anything else (the fade-in, the empty band before the first greetings frame)

A scene pass is the run of refreshes from the end of one flash to the start of the next: its
201 frames (and the palette save or restore beside them). A flash is the composition of the
next scene. Both are counted in refreshes, so host load only makes a run take longer; the
figures are exact to a refresh. Cycles per frame = N x 1000 x pass seconds / 201, and
composition cycles = N x 1000 x flash seconds (DOSBox's normal core runs N instructions, and
port accesses at about 1 us each, per emulated millisecond).

  cycle_table/dosbox_speed.py                                  # the table at 8000 ... 60000
  cycle_table/dosbox_speed.py --cycles 26800 --passes 2 --json # one setting, as JSON

Needs dosbox, Xvfb, xdotool and ffmpeg (scripts/setup.sh installs them) and the dos preset's
build (build/dos/bin, or --dos-bin DIR). Every process it starts is ended by its id.
Exit status: 0 measured, 1 the measurement failed (a line on stderr says why), 2 bad usage.
"""
import argparse
import itertools
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

FRAMES_PER_PASS = 201
WIDTH, HEIGHT = 320, 200
FIRST_LIT_ROW, LAST_LIT_ROW = 26, 159  # rows 25 and 160 may hold band noise in a pass's first frame
MIN_PIXELS = 320                        # pixels of a kind that make a frame that kind
DEFAULT_CYCLES = [8000, 20000, 26800, 40000, 60000]

# DOSBox's defaults are replaced by this key map: Esc for the program, Ctrl+F5 for a
# screenshot and Ctrl+F7 for the video capture (Ctrl+Alt+F5 reaches SDL as a VT switch
# under X, so DOSBox's own binding cannot be used). Key numbers are SDL 1.2 key symbols.
MAPPER = """key_esc "key 27"
mod_1 "key 306" "key 305"
hand_scrshot "key 286 mod1"
hand_video "key 288 mod1"
"""
SCREENSHOT_KEY = "ctrl+F5"
VIDEO_KEY = "ctrl+F7"

CONFIGURATION = """[sdl]
fullscreen=false
output=surface
autolock=false
mapperfile={mapper}
[dosbox]
machine=svga_s3
memsize=16
captures={captures}
[render]
frameskip=0
aspect=false
scaler=none
[cpu]
core=normal
cputype=auto
cycles=fixed {cycles}
[mixer]
nosound=true
[midi]
mpu401=none
mididevice=none
[sblaster]
sbtype=none
oplmode=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
[dos]
xms=false
ems=false
umb=false
keyboardlayout=none
[ipx]
ipx=false
[autoexec]
mount c "{drive_c}"
c:
INTRO
exit
"""


class MeasureError(Exception):
    pass


def tool(name):
    path = shutil.which(name)
    if path is None:
        raise MeasureError(f"{name} is needed (scripts/setup.sh installs it)")
    return path


# ---- Classification.

def _lit_table():
    table = bytearray(256)
    for value in range(129, 255):
        table[value] = 1
    return bytes(table)


LIT_VALUES = _lit_table()


def color_class(red, green, blue):
    """'T' for yellow, 'G' for green, None otherwise (8-bit components)."""
    if blue < 0x20 and green >= 0x20:
        if red >= 0x20:
            return "T"
        if red < 0x20:
            return "G"
    return None


def classify(pixels, palette_rgb):
    """One 320x200 indexed picture and its 256 RGB entries (768 bytes) as F, T, G or D."""
    lit = pixels[FIRST_LIT_ROW * WIDTH:(LAST_LIT_ROW + 1) * WIDTH]
    if palette_rgb[0] >= 0xF0 and palette_rgb[1] >= 0xF0 and palette_rgb[2] >= 0xF0:
        if lit.count(0) >= MIN_PIXELS:
            return "F"
    if lit.translate(LIT_VALUES).count(1) >= MIN_PIXELS:
        # The brightest lit value stands for the colour of all of them.
        return color_class(*palette_rgb[254 * 3:254 * 3 + 3]) or "D"
    return "D"


def png_palette(path):
    """The PLTE chunk of a PNG file as RGB bytes, and the picture's width and height."""
    with open(path, "rb") as file:
        data = file.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise MeasureError(f"{path} is not a PNG file")
    at, width, height, palette = 8, 0, 0, b""
    while at + 8 <= len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        kind = data[at + 4:at + 8]
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IEND":
            break
        at += 12 + length
    return width, height, palette


def screenshot_class(path):
    """A screenshot's scene by its palette alone: its pixels are not needed to tell T from G."""
    width, height, palette = png_palette(path)
    if (width, height) != (WIDTH, HEIGHT) or len(palette) < 768:
        return None
    return color_class(*palette[254 * 3:254 * 3 + 3])


def decode_classes(avi):
    """The class of every frame of a ZMBV capture, in order, and its frame rate."""
    probe = subprocess.run(
        [tool("ffprobe"), "-v", "error", "-select_streams", "v:0", "-show_entries",
         "stream=width,height,r_frame_rate", "-of", "json", avi],
        capture_output=True, text=True, timeout=60)
    if probe.returncode != 0:
        raise MeasureError(f"ffprobe cannot read {avi}: {probe.stderr.strip()}")
    stream = json.loads(probe.stdout)["streams"][0]
    if (stream["width"], stream["height"]) != (WIDTH, HEIGHT):
        raise MeasureError(f"{avi} is {stream['width']}x{stream['height']}, not a mode 13h capture")
    numerator, denominator = stream["r_frame_rate"].split("/")
    rate = int(numerator) / int(denominator)
    # pal8 raw video: the 64000 indices, then 256 entries of 4 bytes (B, G, R, A).
    frame_bytes = WIDTH * HEIGHT + 1024
    decoder = subprocess.Popen([tool("ffmpeg"), "-v", "error", "-i", avi, "-f", "rawvideo",
                                "-pix_fmt", "pal8", "-"], stdout=subprocess.PIPE)
    classes = []
    try:
        while True:
            frame = decoder.stdout.read(frame_bytes)
            if len(frame) < frame_bytes:
                break
            bgra = frame[WIDTH * HEIGHT:]
            rgb = bytearray(768)
            rgb[0::3], rgb[1::3], rgb[2::3] = bgra[2::4], bgra[1::4], bgra[0::4]
            classes.append(classify(frame[:WIDTH * HEIGHT], rgb))
    finally:
        decoder.stdout.close()
        if decoder.wait(timeout=60) != 0:
            raise MeasureError(f"ffmpeg could not decode {avi}")
    return "".join(classes), rate


def passes_and_flashes(classes):
    """Scene passes and flashes found in a run of frame classes.

    Only runs with both ends inside the capture count: a pass between two flashes, a flash
    between two non-flash frames. Each pass is (scene, refreshes), each flash (the scene it
    follows, refreshes)."""
    runs = [(kind == "F", len(list(group))) for kind, group in
            itertools.groupby(classes, key=lambda c: "F" if c == "F" else "-")]
    passes, flashes = [], []
    at = 0
    for index, (is_flash, length) in enumerate(runs):
        segment = classes[at:at + length]
        at += length
        inside = 0 < index < len(runs) - 1
        if not inside:
            continue
        if is_flash:
            flashes.append((scene_before(classes, at - length), length))
        else:
            passes.append((majority_scene(segment), length))
    return passes, flashes


def majority_scene(segment):
    title, greetings = segment.count("T"), segment.count("G")
    if title == greetings == 0:
        return "?"
    return "title" if title > greetings else "greetings"


def scene_before(classes, end):
    """The scene of the pass that ends at frame `end`: its last T or G."""
    for index in range(end - 1, -1, -1):
        if classes[index] in "TG":
            return "title" if classes[index] == "T" else "greetings"
    return "?"


# ---- DOSBox on its own X server.

class DosBox:
    def __init__(self, work, display, cycles, dos_bin):
        self.work = work
        self.display = display
        self.processes = []
        self.captures = os.path.join(work, "captures")
        self.seen = set()
        drive_c = os.path.join(work, "C")
        os.makedirs(drive_c, exist_ok=True)
        os.makedirs(self.captures, exist_ok=True)
        source = os.path.join(dos_bin, "INTRO.EXE")
        if not os.path.isfile(source):
            raise MeasureError(f"no {source} (build the dos preset first)")
        shutil.copy(source, drive_c)
        mapper = os.path.join(work, "mapper.map")
        with open(mapper, "w") as file:
            file.write(MAPPER)
        self.configuration = os.path.join(work, "dosbox.conf")
        with open(self.configuration, "w") as file:
            file.write(CONFIGURATION.format(mapper=mapper, captures=self.captures, cycles=cycles,
                                            drive_c=drive_c))

    def start(self, deadline):
        xvfb_log = open(os.path.join(self.work, "xvfb.log"), "w")
        if self.display:
            xvfb = self._spawn([tool("Xvfb"), self.display, "-screen", "0", "1024x768x24",
                                "-nolisten", "tcp", "-noreset"], xvfb_log)
        else:
            # The server picks a free display and tells its number through a pipe.
            read_end, write_end = os.pipe()
            xvfb = self._spawn([tool("Xvfb"), "-displayfd", str(write_end), "-screen", "0",
                                "1024x768x24", "-nolisten", "tcp", "-noreset"], xvfb_log,
                               pass_fds=(write_end,))
            os.close(write_end)
            number = b""
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                number += chunk
            os.close(read_end)
            if not number.endswith(b"\n"):
                raise MeasureError("the X server did not start")
            self.display = ":" + number.decode().strip()
        self.environment = dict(os.environ, DISPLAY=self.display, SDL_AUDIODRIVER="dummy",
                                HOME=self.work)
        while not self._xdotool("getmouselocation"):
            if xvfb.poll() is not None:
                raise MeasureError(f"the X server on {self.display} ended (display in use?)")
            self._wait(deadline, "the X server does not answer")
        dosbox = self._spawn([tool("dosbox"), "-conf", self.configuration],
                             open(os.path.join(self.work, "dosbox.log"), "w"))
        while True:
            found = subprocess.run([tool("xdotool"), "search", "--onlyvisible", "--class", "dosbox"],
                                   env=self.environment, capture_output=True, text=True, timeout=10)
            window = found.stdout.split("\n")[0]
            # No window manager: give the window the focus and put the pointer over it.
            if found.returncode == 0 and window and self._xdotool("windowfocus", "--sync", window) \
                    and self._xdotool("mousemove", "--window", window, "100", "100"):
                return
            if dosbox.poll() is not None:
                raise MeasureError("DOSBox ended before its window appeared")
            self._wait(deadline, "no DOSBox window")

    def screenshot(self, deadline):
        """Asks for a screenshot until one comes; its path."""
        while True:
            self._xdotool("key", SCREENSHOT_KEY)
            repeat = time.monotonic() + 1
            while time.monotonic() < repeat:
                for name in sorted(os.listdir(self.captures)):
                    path = os.path.join(self.captures, name)
                    if name.endswith(".png") and path not in self.seen and _complete_png(path):
                        self.seen.add(path)
                        return path
                self._wait(deadline, "no screenshot from DOSBox")

    def videos(self):
        return sorted(os.path.join(self.captures, name) for name in os.listdir(self.captures)
                      if name.endswith(".avi"))

    def toggle_video(self):
        self._xdotool("key", VIDEO_KEY)

    def alive(self):
        return all(process.poll() is None for process in self.processes)

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()

    def _spawn(self, argv, log, pass_fds=()):
        process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                   env=getattr(self, "environment", None), pass_fds=pass_fds)
        self.processes.append(process)
        return process

    def _xdotool(self, *arguments):
        try:
            return subprocess.run([tool("xdotool"), *arguments], env=self.environment,
                                  capture_output=True, timeout=10).returncode == 0
        except subprocess.TimeoutExpired:
            return False

    @staticmethod
    def _wait(deadline, what):
        if time.monotonic() > deadline:
            raise MeasureError(f"{what} in time")
        time.sleep(0.05)


def _complete_png(path):
    with open(path, "rb") as file:
        file.seek(0, os.SEEK_END)
        if file.tell() < 12:
            return False
        file.seek(-12, os.SEEK_END)
        return file.read(12) == b"\x00\x00\x00\x00IEND\xaeB`\x82"


def _file_settled(path, seconds=1.0):
    """True once a file has kept its size for `seconds` (DOSBox writes the AVI index last)."""
    size = os.path.getsize(path)
    time.sleep(seconds)
    return os.path.getsize(path) == size


# ---- One setting.

def measure(cycles, passes, dos_bin, display, timeout, work_root, keep):
    deadline = time.monotonic() + timeout
    work = tempfile.mkdtemp(prefix=f"dosbox-speed-{cycles}-", dir=work_root)
    dosbox = DosBox(work, display, cycles, dos_bin)
    try:
        dosbox.start(deadline)
        # Mode 13h first: a change of picture size would end the capture's file.
        while screenshot_class(dosbox.screenshot(deadline)) is None:
            pass
        # Switch the capture on; DOSBox may miss the key, so ask again until a file appears.
        capture_start = None
        while capture_start is None:
            dosbox.toggle_video()
            ask_again = time.monotonic() + 3
            while time.monotonic() < ask_again and capture_start is None:
                if dosbox.videos():
                    capture_start = time.monotonic()
                DosBox._wait(deadline, "no video capture from DOSBox")
        # The scenes alternate, so each change of scene between two screenshots is one
        # flash. Passes + 1 of them after the capture began hold `passes` whole passes.
        changes, scene = 0, None
        while changes < passes + 1:
            if not dosbox.alive():
                raise MeasureError("DOSBox ended during the measurement")
            shot = dosbox.screenshot(deadline)
            now = screenshot_class(shot)
            os.remove(shot)
            if now is not None and scene is not None and now != scene:
                changes += 1
            scene = now or scene
            time.sleep(0.3)
        dosbox.toggle_video()
        capture_seconds = time.monotonic() - capture_start
        videos = dosbox.videos()
        if len(videos) != 1:
            raise MeasureError(f"the capture came in {len(videos)} files, not one")
        while not _file_settled(videos[0]):
            DosBox._wait(deadline, "the capture file did not settle")
        dosbox.stop()
        classes, refresh_hz = decode_classes(videos[0])
    finally:
        dosbox.stop()
        if not keep:
            shutil.rmtree(work, ignore_errors=True)
    found_passes, flashes = passes_and_flashes(classes)
    if len(found_passes) < passes or not flashes:
        raise MeasureError(f"the capture of {len(classes)} refreshes holds {len(found_passes)} whole "
                           f"passes and {len(flashes)} flashes, not {passes}")
    return summary(cycles, refresh_hz, found_passes, flashes, len(classes) / refresh_hz / capture_seconds,
                   work if keep else None)


def summary(cycles, refresh_hz, found_passes, flashes, realtime, work):
    def mean(values):
        return sum(values) / len(values)

    pass_refreshes = mean([length for _, length in found_passes])
    pass_seconds = pass_refreshes / refresh_hz
    result = {
        "cycles": cycles,
        "refresh_hz": round(refresh_hz, 3),
        "passes": [{"scene": scene, "refreshes": length} for scene, length in found_passes],
        # A flash is the composition of the scene after `follows`.
        "flashes": [{"follows": scene, "refreshes": length} for scene, length in flashes],
        "pass_refreshes": pass_refreshes,
        "pass_seconds": round(pass_seconds, 4),
        "fps": round(FRAMES_PER_PASS / pass_seconds, 2),
        "cycles_per_frame": round(cycles * 1000 * pass_seconds / FRAMES_PER_PASS),
        "realtime": round(realtime, 3),  # emulated seconds per wall-clock second while capturing
    }
    for scene, composed in (("greetings", "title"), ("title", "greetings")):
        lengths = [length for follows, length in flashes if follows == scene]
        if lengths:
            result[f"{composed}_flash_refreshes"] = mean(lengths)
            result[f"{composed}_composition_cycles"] = round(cycles * 1000 * mean(lengths) / refresh_hz)
    if work:
        result["work"] = work
    return result


def table(results):
    lines = ["cycles | pass s | fps   | cycles/frame | flash s (refreshes): title, greetings | composition cycles: title, greetings | realtime",
             "-------|--------|-------|--------------|---------------------------------------|--------------------------------------|---------"]
    for r in results:
        def flash(scene):
            refreshes = r.get(f"{scene}_flash_refreshes")
            return "-" if refreshes is None else f"{refreshes / r['refresh_hz']:.3f} ({refreshes:.1f})"

        def composition(scene):
            value = r.get(f"{scene}_composition_cycles")
            return "-" if value is None else f"{value / 1e6:.2f} M"

        lines.append(f"{r['cycles']:6d} | {r['pass_seconds']:6.2f} | {r['fps']:5.1f} | "
                     f"{r['cycles_per_frame'] / 1e6:9.3f} M  | {flash('title'):>18}, {flash('greetings'):<18} | "
                     f"{composition('title'):>18}, {composition('greetings'):<17} | {r['realtime'] * 100:5.0f} %")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--cycles", type=int, nargs="+", default=DEFAULT_CYCLES, metavar="N",
                        help="fixed cycle settings to measure (default: %(default)s)")
    parser.add_argument("--passes", type=int, default=2, help="whole scene passes per setting (default 2)")
    parser.add_argument("--dos-bin", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                          "..", "build", "dos", "bin"),
                        help="folder holding INTRO.EXE (default: build/dos/bin)")
    parser.add_argument("--display", help="X display for the server, e.g. :80 (default: a free one)")
    parser.add_argument("--timeout", type=float, default=900, help="seconds allowed per setting (default 900)")
    parser.add_argument("--json", action="store_true", help="print the results as JSON instead of a table")
    parser.add_argument("--keep", metavar="DIR", help="keep the working folders (captures included) under DIR")
    arguments = parser.parse_args()
    if arguments.passes < 1 or any(n < 1 for n in arguments.cycles):
        parser.error("--passes and --cycles take positive numbers")
    results = []
    try:
        if arguments.keep:
            os.makedirs(arguments.keep, exist_ok=True)
        for cycles in arguments.cycles:
            results.append(measure(cycles, arguments.passes, arguments.dos_bin, arguments.display,
                                   arguments.timeout, arguments.keep, arguments.keep is not None))
            if not arguments.json:
                print(f"measured {cycles}", file=sys.stderr)
    except (MeasureError, OSError, subprocess.SubprocessError) as error:
        print(f"dosbox_speed: {error}", file=sys.stderr)
        return 1
    print(json.dumps(results if len(results) > 1 else results[0], indent=2) if arguments.json else table(results))
    return 0


if __name__ == "__main__":
    sys.exit(main())
