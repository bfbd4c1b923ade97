"""The simulated device as the scripts that drive velaapp use it (scripts/
screens, scripts/explore): the program started on a device tree, keys, pen
strokes and command tokens written into its nodes, the panel's updates and
picture read back, and the wait for a step's updates to end."""
import os
import shutil
import signal
import struct
import subprocess
import time

SRC = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(os.environ.get("BUILD_DIR", os.path.join(SRC, "build")))

# How long one step may take before the run fails, and how long the panel
# must stay unchanged after an update before a step counts as done: the
# updates of a step come within a few milliseconds of each other, or after
# the program's half-second pause that lets a "Please wait" pop-up show.
STEP_LIMIT = 30.0
QUIET = 0.5
# CPU time (clock ticks, usually 10 ms) the program may use in that moment:
# its idle timers and polls.
IDLE_TICKS = 2
# A screen that keeps changing (a playing song's clock) is kept after this.
BUSY_LIMIT = 10.0
POLL = 0.02

# Linux key codes of the keypad (scripts/send-key names them).
KEYS = {
    "page-up": 104, "page-down": 109, "back": 158, "menu": 139, "search": 217,
    "volume": 115, "power": 143, "refresh": 173, "sleep": 142,
    "rotate-0": 59, "rotate-90": 60, "rotate-270": 62, "enter": 28,
}


# The panel's update request in dev/fb0.log.
UPDATE = b"0xff02 "


class StepFailed(Exception):
    pass


class Device:
    """The program on a simulated device: input written into its nodes, the
    panel's picture and log read back."""

    def __init__(self, root, out_dir, language, build=None, env=None):
        self.root = root
        self.build = os.path.abspath(build or BUILD)
        self.env = dict(env or {})
        self.out = out_dir
        self.language = language
        self.proc = None
        self.log_path = os.path.join(out_dir, "velaapp.log")
        self.count = 0
        self.names = []
        self.last = time.monotonic()

    # --- files of the device -------------------------------------------
    def host(self, path):
        return self.root + path

    def fb_log(self):
        try:
            with open(self.host("/dev/fb0.log"), "rb") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def fb_lines(self):
        """The panel updates so far (the log also holds the driver's other
        requests: its busy checks before each update)."""
        return sum(1 for line in self.fb_log() if line.startswith(UPDATE))

    def output(self, start=0):
        with open(self.log_path, "rb") as f:
            f.seek(start)
            return f.read().decode("utf-8", "replace")

    def output_size(self):
        return os.path.getsize(self.log_path)

    def picture_current(self):
        """The picture of the last update is written. The driver logs an
        update and writes the picture right after it; any request logged
        later comes after that picture."""
        try:
            log = os.stat(self.host("/dev/fb0.log")).st_mtime_ns
            lines = self.fb_log()
            png = os.stat(self.host("/dev/fb0.png")).st_mtime_ns
            if os.stat(self.host("/dev/fb0.log")).st_mtime_ns != log:
                return False   # logged meanwhile: look again
        except FileNotFoundError:
            return False
        return not lines or not lines[-1].startswith(UPDATE) or png >= log

    # --- the program -----------------------------------------------------
    def start(self):
        env = dict(os.environ)
        for name in ("QT_QPA_PLATFORM", "QWS_DISPLAY", "QWS_KEYBOARD", "QWS_MOUSE_PROTO"):
            env.pop(name, None)
        env["VELA_ROOT"] = self.root
        env["VELA_DEBUG"] = "1"
        env.update(self.env)
        log = open(self.log_path, "wb")
        # Its own process group: the programs it starts end with it.
        self.proc = subprocess.Popen([os.path.join(self.build, "program/bin/velaapp")], env=env,
                                     stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                     start_new_session=True)
        log.close()
        self.wait_output("[Dorvi] end home", 0, "the program did not start")
        self.wait(lambda: self.fb_lines() > 0, "no home screen on the panel")
        self.settle()

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def stop(self):
        if self.proc is None:
            return
        if self.running():
            try:
                self.command("<quit>")
                self.proc.wait(timeout=20)
            except Exception:
                pass
        if self.running() or True:
            # Whatever it left running in its group (decoders, converters).
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        try:
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            pass
        self.proc = None

    # --- waiting ---------------------------------------------------------
    def wait(self, condition, what, limit=STEP_LIMIT):
        end = time.monotonic() + limit
        while not condition():
            if not self.running():
                raise StepFailed("the program ended (%s); see %s" % (what, self.log_path))
            if time.monotonic() > end:
                raise StepFailed(what)
            time.sleep(POLL)

    def wait_output(self, text, start, what=None, limit=STEP_LIMIT):
        self.wait(lambda: text in self.output(start), what or "no \"%s\" in the program's output" % text, limit)

    def cpu_ticks(self):
        """CPU time the program used so far, in clock ticks."""
        try:
            with open("/proc/%d/stat" % self.proc.pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return int(fields[11]) + int(fields[12])
        except (OSError, IndexError, ValueError):
            return 0

    def settle(self):
        """Waits until the panel's updates of a step are over: the picture
        written after the last update, then a moment without a new update
        in which the program did next to no work (a screen still loading
        its pictures or its page keeps it busy)."""
        busy_end = time.monotonic() + BUSY_LIMIT
        while True:
            self.wait(self.picture_current, "the panel's picture was not written")
            lines = self.fb_lines()
            ticks = self.cpu_ticks()
            quiet_end = time.monotonic() + QUIET
            while time.monotonic() < quiet_end and self.fb_lines() == lines:
                time.sleep(POLL)
            if self.fb_lines() == lines and self.cpu_ticks() - ticks <= IDLE_TICKS:
                return
            if time.monotonic() > busy_end:
                # A screen that keeps changing (a playing song's clock):
                # the picture after its latest update.
                self.wait(self.picture_current, "the panel's picture was not written")
                return

    # --- input -----------------------------------------------------------
    def write_node(self, path, data):
        try:
            fd = os.open(self.host(path), os.O_WRONLY | os.O_NONBLOCK)
        except OSError as e:
            raise StepFailed("cannot write %s (%s)" % (path, e))
        try:
            if os.write(fd, data) != len(data):
                raise StepFailed("short write to %s" % path)
        finally:
            os.close(fd)

    @staticmethod
    def record(type_, code, value):
        now = time.time()
        return struct.pack("llHHi", int(now), int((now % 1) * 1e6), type_, code, value)

    def key(self, name, action="click"):
        code = KEYS.get(name, name)
        values = {"click": (1, 0), "press": (1,), "release": (0,)}[action]
        data = b"".join(self.record(1, code, v) + self.record(0, 0, 0) for v in values)
        self.write_node("/dev/input/event0", data)

    def pen(self, x, y, downs=(1, 0)):
        data = b""
        for down in downs:
            data += (self.record(3, 0, x) + self.record(3, 1, y) + self.record(3, 24, 255 if down else 0)
                     + self.record(1, 330, down) + self.record(0, 0, 0))
        self.write_node("/dev/input/event1", data)

    def stroke(self, points):
        """The pen put down on the first point, moved through the others
        and lifted on the last."""
        data = b""
        for i, (x, y) in enumerate(points):
            down = 0 if i == len(points) - 1 else 1
            data += (self.record(3, 0, x) + self.record(3, 1, y) + self.record(3, 24, 255 if down else 0)
                     + self.record(1, 330, down) + self.record(0, 0, 0))
        self.write_node("/dev/input/event1", data)

    def command(self, token):
        self.write_node("/tmp/mmi", token.encode())

    # --- steps -----------------------------------------------------------
    def step(self, action, until=None, limit=STEP_LIMIT):
        """Does an action and waits for the panel's answer (and for `until`
        in the program's output, when given)."""
        lines = self.fb_lines()
        mark = self.output_size()
        action()
        self.wait(lambda: self.fb_lines() > lines, "the panel was not updated", limit)
        if until:
            self.wait_output(until, mark, limit=limit)
        self.settle()

    def keep(self, name):
        self.count += 1
        file = "%03d-%s.png" % (self.count, name)
        shutil.copyfile(self.host("/dev/fb0.png"), os.path.join(self.out, file))
        self.names.append(file)
        now = time.monotonic()
        print("  %s %.1f" % (file, now - self.last), flush=True)
        self.last = now

    def shot(self, name, action, until=None, limit=STEP_LIMIT):
        """A step whose result is a screen of the gallery."""
        try:
            self.step(action, until, limit)
        except StepFailed as e:
            raise StepFailed("%03d-%s: %s" % (self.count + 1, name, e))
        self.keep(name)

    def do(self, what, action, until=None, limit=STEP_LIMIT):
        """A step on the way to the next screen, not kept."""
        try:
            self.step(action, until, limit)
        except StepFailed as e:
            raise StepFailed("after %03d (%s): %s" % (self.count, what, e))

    # shorthands
    def tap(self, name, x, y, **kw):
        self.shot(name, lambda: self.pen(x, y), **kw)

    def press(self, name, key, **kw):
        self.shot(name, lambda: self.key(key), **kw)


def make_sim_root(root, build=None, storage=True):
    """A fresh simulated device tree (scripts/sim-root) in root; storage:
    the sample files of the storage too (VELA_SIM_STORAGE=1)."""
    env = dict(os.environ, BUILD_DIR=os.path.abspath(build or BUILD), VELA_SIM_STORAGE="1" if storage else "0")
    subprocess.run(["bash", os.path.join(SRC, "scripts/sim-root"), root], check=True, env=env,
                   stdout=subprocess.DEVNULL)


def set_language(root, language):
    """The device's language in its settings file, as the settings page
    sets it."""
    ini = root + "/home/settings/velaapp.ini"
    with open(ini, encoding="utf-8") as f:
        text = f.read()
    text = text.replace("\nlanguage=en\n", "\nlanguage=%s\n" % language, 1)
    with open(ini, "w", encoding="utf-8") as f:
        f.write(text)
