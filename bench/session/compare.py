#!/usr/bin/env python3
"""Side-by-side session benchmark: our terminal and SSH session against
alacritty, xterm and the OpenSSH client, through one loopback sshd, under one
Xvfb. Called by run.sh, which installs and builds what this needs.

Usage: compare.py BUILD_DIR [--runs N] [--payload-mb N] [--bulk-mb N]
                  [--latency-samples N] [--json FILE]
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

WIDTH, HEIGHT = 120, 40
# 13 px, the size our terminal draws at, given to the others in their units
# (points at the 96 dpi this Xvfb reports).
FONT_POINTS = "9.75"


def log(*parts):
    print(*parts, file=sys.stderr, flush=True)


class Xvfb:
    def __init__(self):
        for number in range(90, 140):
            if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(f"/tmp/.X{number}-lock"):
                break
        self.display = f":{number}"
        self.process = subprocess.Popen(
            ["Xvfb", self.display, "-screen", "0", "1920x1080x24", "-dpi", "96", "-nolisten", "tcp"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists(f"/tmp/.X11-unix/X{number}"):
                break
            time.sleep(0.05)
        else:
            raise RuntimeError("Xvfb did not start")

    def close(self):
        self.process.terminate()
        self.process.wait()


class Sshd:
    """velnor-bench-sshd: the tests' own loopback sshd plus payload files."""

    def __init__(self, build, payload_mb):
        self.process = subprocess.Popen(
            [os.path.join(build, "bench/session/velnor-bench-sshd"), str(payload_mb)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if not line:
            raise RuntimeError("velnor-bench-sshd did not start")
        info = json.loads(line)
        self.port, self.user, self.folder = info["port"], info["user"], info["folder"]
        self.payloads = info["payloads"]
        self.key = os.path.join(self.folder, "client_key")
        self.password_file = os.path.join(self.folder, "password")

    def openssh(self, remote_command, tty):
        return ["ssh", "-tt" if tty else "-T", "-F", "/dev/null", "-i", self.key,
                "-o", "IdentitiesOnly=yes", "-o", "StrictHostKeyChecking=no",
                "-o", "UserKnownHostsFile=/dev/null", "-o", "LogLevel=ERROR",
                "-p", str(self.port), f"{self.user}@127.0.0.1", remote_command]

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def reference_terminal(name, title, command):
    """The command line that opens `name` at 120 x 40 running `command`."""
    if name == "xterm":
        return ["xterm", "-T", title, "-geometry", f"{WIDTH}x{HEIGHT}",
                "-fa", "monospace", "-fs", FONT_POINTS, "-e", *command]
    return ["alacritty", "--title", title,
            "-o", f"window.dimensions.columns={WIDTH}", "-o", f"window.dimensions.lines={HEIGHT}",
            "-o", "window.dynamic_title=false", "-o", "font.normal.family=monospace",
            "-o", f"font.size={FONT_POINTS}", "-e", *command]


def read_stamp(path):
    with open(path) as f:
        return float(f.read().strip())


def throughput(build, sshd, env, runs):
    """Seconds per payload and terminal, `runs` times each, interleaved."""
    stamp_dir = tempfile.mkdtemp(prefix="velnor-bench-stamp-")
    os.chmod(stamp_dir, 0o1777)  # the remote account writes the start stamp here
    stamp = os.path.join(stamp_dir, "start")
    results = {t: {os.path.basename(p): [] for p in sshd.payloads} for t in ("velnor", "alacritty", "xterm")}
    try:
        for run in range(runs):
            log(f"throughput run {run + 1}/{runs}: velnor")
            out = subprocess.run(
                [os.path.join(build, "bench/session/velnor-terminal-bench"), "throughput",
                 str(sshd.port), sshd.user, sshd.password_file, stamp_dir, *sshd.payloads],
                env=env, stdout=subprocess.PIPE, text=True, timeout=1800, check=True).stdout
            for line in out.splitlines():
                r = json.loads(line)
                results["velnor"][r["payload"]].append(r["seconds"])
            for terminal in ("alacritty", "xterm"):
                log(f"throughput run {run + 1}/{runs}: {terminal}")
                for payload in sshd.payloads:
                    if os.path.exists(stamp):
                        os.remove(stamp)
                    remote = f"date +%s.%N > {stamp}; dd if={payload} bs=64k status=none"
                    subprocess.run(reference_terminal(terminal, f"velnor-bench-{terminal}",
                                                      sshd.openssh(remote, tty=True)),
                                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   timeout=600)
                    # The terminal leaves once it has read the last byte and the
                    # remote side has closed.
                    ended = time.time()
                    results[terminal][os.path.basename(payload)].append(ended - read_stamp(stamp))
    finally:
        shutil.rmtree(stamp_dir, ignore_errors=True)
    return results


def bulk(build, sshd, megabytes, runs):
    results = {"velnor": [], "openssh": []}
    for run in range(runs):
        log(f"bulk run {run + 1}/{runs}")
        out = subprocess.run(
            [os.path.join(build, "bench/session/velnor-ssh-bulk-bench"), str(sshd.port), sshd.user,
             sshd.password_file, str(megabytes)],
            stdout=subprocess.PIPE, text=True, timeout=600, check=True).stdout
        results["velnor"].append(json.loads(out)["seconds"])
        started = time.monotonic()
        with open(os.devnull, "wb") as sink:
            subprocess.run(sshd.openssh(f"dd if=/dev/zero bs=1M count={megabytes} status=none", tty=False),
                           stdout=sink, timeout=600, check=True)
        results["openssh"].append(time.monotonic() - started)
    return results


# Redraws the top-left cell with every key, so the probe sees each key land.
ECHO_LOOP = "printf '\\033[H\\033[2J'; while IFS= read -rsn1 c; do printf '\\r%s' \"$c\"; done"


def latency(build, sshd, env, runs, samples):
    probe = os.path.join(build, "bench/session/velnor-key-latency-probe")
    results = {t: [] for t in ("velnor", "alacritty", "xterm")}
    for run in range(runs):
        for terminal in results:
            log(f"latency run {run + 1}/{runs}: {terminal}")
            if terminal == "velnor":
                title = "velnor-terminal-bench"
                command = [os.path.join(build, "bench/session/velnor-terminal-bench"), "latency",
                           str(sshd.port), sshd.user, sshd.password_file]
            else:
                title = f"velnor-latency-{terminal}"
                command = reference_terminal(terminal, title, sshd.openssh(ECHO_LOOP, tty=True))
            window = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
            try:
                time.sleep(3)  # the window, the SSH login and the remote loop
                out = subprocess.run([probe, title, str(samples)], env=env, stdout=subprocess.PIPE,
                                     text=True, timeout=600, check=True).stdout
                results[terminal].append(json.loads(out))
            finally:
                window.terminate()
                window.wait()
    return results


def median(values):
    return statistics.median(values) if values else float("nan")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--payload-mb", type=int, default=20)
    parser.add_argument("--bulk-mb", type=int, default=1024)
    parser.add_argument("--latency-samples", type=int, default=100)
    parser.add_argument("--json")
    args = parser.parse_args()
    build = os.path.abspath(args.build)

    xvfb = Xvfb()
    env = dict(os.environ, DISPLAY=xvfb.display, LIBGL_ALWAYS_SOFTWARE="1")
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("QT_QPA_PLATFORM", None)
    sshd = Sshd(build, args.payload_mb)
    try:
        report = {
            "payload_mb": args.payload_mb,
            "bulk_mb": args.bulk_mb,
            "throughput": throughput(build, sshd, env, args.runs),
            "bulk": bulk(build, sshd, args.bulk_mb, max(args.runs, 3)),
            "latency": latency(build, sshd, env, args.runs, args.latency_samples),
        }
    finally:
        sshd.close()
        xvfb.close()

    if args.json:
        with open(args.json, "w") as f:
            json.dump(report, f, indent=1)

    megabytes = lambda seconds: report["payload_mb"] * 1.048576 / seconds
    print(f"(a) terminal throughput, {args.payload_mb} MiB per payload through ssh at "
          f"{WIDTH} x {HEIGHT}, MB/s (median of {args.runs})")
    print(f"{'payload':<28}{'velnor':>9}{'alacritty':>11}{'xterm':>9}{'/alacritty':>12}{'/xterm':>9}")
    t = report["throughput"]
    for payload in t["velnor"]:
        ours, alacritty, xterm = (megabytes(median(t[n][payload])) for n in ("velnor", "alacritty", "xterm"))
        print(f"{payload:<28}{ours:>9.1f}{alacritty:>11.1f}{xterm:>9.1f}{ours / alacritty:>12.2f}{ours / xterm:>9.2f}")

    b = report["bulk"]
    ours, openssh = (args.bulk_mb * 1.048576 / median(b[n]) for n in ("velnor", "openssh"))
    print(f"\n(b) SSH bulk, {args.bulk_mb} MiB without a pseudo-terminal, MB/s "
          f"(median of {len(b['velnor'])})")
    print(f"velnor {ours:.1f}   openssh {openssh:.1f}   ratio {ours / openssh:.2f}")

    print(f"\n(c) key-to-screen latency, ms (median over runs of each run's median; p90 likewise)")
    print(f"{'terminal':<12}{'median':>9}{'p90':>9}{'min':>9}{'missed':>8}")
    for terminal, runs in report["latency"].items():
        print(f"{terminal:<12}{median([r['median_ms'] for r in runs]):>9.2f}"
              f"{median([r['p90_ms'] for r in runs]):>9.2f}{min(r['min_ms'] for r in runs):>9.2f}"
              f"{sum(r['missed'] for r in runs):>8}")


if __name__ == "__main__":
    main()
