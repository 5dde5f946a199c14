#!/usr/bin/env python3
"""INTRO.EXE in DOSBox and the emulated intro at the same cycle setting: the scene passes last
as long (within 10 %) and the white flashes as many refreshes (within one).

  dosbox_scene_timing_test.py SCENE_TIMING [--cycles N] [--passes P] [--display :N]

(VKR_DOSBOX_DISPLAY=:N in the environment chooses the display when run under ctest.)

DOSBox's side is cycle_table/dosbox_speed.py (counted in DOSBox's own capture frames, so host load
only makes the run longer); the emulated side is SCENE_TIMING --cycles N --video-bus none.
Exit status: 0 they agree, 1 they differ or a measurement failed, 77 dosbox, Xvfb, xdotool or
ffmpeg is missing (scripts/setup.sh installs them).
"""
import argparse
import json
import os
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
SPEED_SCRIPT = os.path.join(ROOT, "cycle_table", "dosbox_speed.py")
PASS_TOLERANCE = 0.10
FLASH_TOLERANCE_REFRESHES = 1.0


def dosbox_figures(args):
    command = [sys.executable, SPEED_SCRIPT, "--cycles", str(args.cycles), "--passes", str(args.passes), "--json",
               "--timeout", "240"]
    if args.display:
        command += ["--display", args.display]
    done = subprocess.run(command, capture_output=True, text=True, timeout=300)
    if done.returncode != 0:
        sys.exit(f"cycle_table/dosbox_speed.py failed ({done.returncode}): {done.stderr.strip()}")
    figures = json.loads(done.stdout)
    passes = {}
    for p in figures["passes"]:
        passes.setdefault(p["scene"], []).append(p["refreshes"] / figures["refresh_hz"])
    flashes = {"title": figures["title_flash_refreshes"], "greetings": figures["greetings_flash_refreshes"]}
    return {scene: sum(s) / len(s) for scene, s in passes.items()}, flashes


def emulated_figures(args):
    done = subprocess.run([args.scene_timing, "--cycles", str(args.cycles), "--video-bus", "none", "--passes",
                           str(args.passes)], capture_output=True, text=True, timeout=300)
    if done.returncode != 0:
        sys.exit(f"scene_timing failed ({done.returncode}): {done.stderr.strip()}")
    passes, flashes = {}, {}
    # Lines "SCENE FLASH_S FLASH_REFRESHES PASS_S", the flash being the one before the scene.
    for line in done.stdout.splitlines()[1:]:
        scene, _, flash_refreshes, pass_s = line.split()
        passes.setdefault(scene, []).append(float(pass_s))
        flashes.setdefault(scene, []).append(int(flash_refreshes))
    return ({scene: sum(s) / len(s) for scene, s in passes.items()},
            {scene: sum(f) / len(f) for scene, f in flashes.items()})


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("scene_timing")
    parser.add_argument("--cycles", type=int, default=20000)
    parser.add_argument("--passes", type=int, default=2)
    parser.add_argument("--display", default=os.environ.get("VKR_DOSBOX_DISPLAY"),
                        help="X display for DOSBox (default: $VKR_DOSBOX_DISPLAY, else a free one)")
    args = parser.parse_args()
    missing = [name for name in ("dosbox", "Xvfb", "xdotool", "ffmpeg") if shutil.which(name) is None]
    if missing:
        print(f"skipped: {', '.join(missing)} not installed (scripts/setup.sh installs them)")
        return 77

    dosbox_passes, dosbox_flashes = dosbox_figures(args)
    emulated_passes, emulated_flashes = emulated_figures(args)
    failures = []
    for scene in ("greetings", "title"):
        if scene not in dosbox_passes or scene not in emulated_passes:
            failures.append(f"no {scene} pass measured (DOSBox {sorted(dosbox_passes)}, "
                            f"emulated {sorted(emulated_passes)})")
            continue
        d, e = dosbox_passes[scene], emulated_passes[scene]
        print(f"{scene} pass: DOSBox {d:.3f} s, emulated {e:.3f} s")
        if abs(e - d) > d * PASS_TOLERANCE:
            failures.append(f"{scene} pass: emulated {e:.3f} s, DOSBox {d:.3f} s (more than 10 % apart)")
        d, e = dosbox_flashes[scene], emulated_flashes.get(scene)
        if d is None or e is None:
            failures.append(f"no flash before the {scene} measured")
            continue
        print(f"flash before the {scene}: DOSBox {d:.1f} refreshes, emulated {e:.1f}")
        if abs(e - d) > FLASH_TOLERANCE_REFRESHES:
            failures.append(f"flash before the {scene}: emulated {e:.1f} refreshes, DOSBox {d:.1f}")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
