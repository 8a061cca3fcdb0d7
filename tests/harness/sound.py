"""The sound a player's game meets, set up for the games started inside the `with`:

    dummy       SDL's dummy driver (SDL_AUDIODRIVER=dummy), which opens no device and starts no
                thread of its own;
    none        SDL's own choice on a machine without a sound server (here ALSA, with no card);
    pulseaudio  a PulseAudio server with a null sink, SDL's own choice;
    pipewire    PipeWire with its PulseAudio layer and WirePlumber, and a null sink, SDL's own
                choice.

A server runs as the user the tests run as, in a runtime folder of its own (XDG_RUNTIME_DIR, where
clients find it, as in a desktop session), with the session's message bus that WirePlumber needs.
"""

import os
import shutil
import subprocess
import tempfile
from pathlib import Path

from .waiting import Failure, tail, wait_until

SOUND_KINDS = ("none", "pulseaudio", "pipewire", "dummy")


class Sound:
    def __init__(self, kind, work_dir):
        if kind not in SOUND_KINDS:
            raise Failure(f"unknown sound setup '{kind}' ({', '.join(SOUND_KINDS)})")
        self.kind = kind
        self.work_dir = Path(work_dir)
        self.runtime_dir = ""
        self.servers = []
        self.env = {}

    @property
    def has_server(self):
        return self.kind in ("pulseaudio", "pipewire")

    def __enter__(self):
        self.runtime_dir = tempfile.mkdtemp(prefix="druvel-sound.")
        self.env = {"XDG_RUNTIME_DIR": self.runtime_dir}
        if self.kind == "dummy":
            self.env["SDL_AUDIODRIVER"] = "dummy"
        try:
            if self.kind == "pulseaudio":
                self.start("pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                           "--load=module-native-protocol-unix", "--load=module-null-sink")
            elif self.kind == "pipewire":
                self.start_pipewire()
            if self.has_server:
                self.make_null_sink_default()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def start(self, *command):
        log = open(self.work_dir / f"{command[0]}.log", "w")
        with log:
            self.servers.append(subprocess.Popen(command, env=self.server_env(), stdin=subprocess.DEVNULL,
                                                 stdout=log, stderr=subprocess.STDOUT))

    def server_env(self):
        return {**os.environ, "HOME": self.runtime_dir, **self.env}

    def start_pipewire(self):
        # Each of them gives up on a server that is not there yet, as a desktop session's service
        # manager knows: the bus, then PipeWire, then its session manager and PulseAudio layer.
        self.env["DBUS_SESSION_BUS_ADDRESS"] = f"unix:path={self.runtime_dir}/bus"
        self.start("dbus-daemon", "--session", "--nofork", f"--address={self.env['DBUS_SESSION_BUS_ADDRESS']}")
        self.wait_for_socket("bus", "the session bus", "dbus-daemon")
        self.start("pipewire")
        self.wait_for_socket("pipewire-0", "PipeWire", "pipewire")
        self.start("wireplumber")
        self.start("pipewire-pulse")

    def wait_for_socket(self, name, what, log):
        socket = Path(self.runtime_dir, name)
        wait_until(socket.is_socket, 10,
                   lambda: f"{what} did not start within 10 s: {tail(self.work_dir / f'{log}.log')}")

    def pactl(self, *arguments):
        return subprocess.run(["pactl", *arguments], env={**os.environ, **self.env},
                              capture_output=True, text=True, timeout=30)

    def logs(self):
        names = ("pulseaudio", "pipewire", "wireplumber", "pipewire-pulse")
        return "\n".join(tail(self.work_dir / f"{name}.log") for name in names
                         if (self.work_dir / f"{name}.log").exists())

    def make_null_sink_default(self):
        wait_until(lambda: self.pactl("info").returncode == 0, 10,
                   lambda: f"the {self.kind} server did not answer within 10 s: {self.logs()}")
        if self.kind == "pipewire" and self.pactl("load-module", "module-null-sink", "sink_name=null").returncode:
            raise Failure("PipeWire made no null sink")

        # The null sink becomes the default once the session manager (PipeWire's WirePlumber)
        # has seen it, which takes seconds on a busy machine.
        def null_is_default():
            if self.pactl("get-default-sink").stdout.strip() == "null":
                return True
            self.pactl("set-default-sink", "null")
            return False

        wait_until(null_is_default, 30, lambda: f"the {self.kind} server's default sink is not the null sink: "
                   f"{self.pactl('get-default-sink').stdout}; its logs end:\n{self.logs()}")

    def plays(self):
        """Whether a game's sound reaches the server: it has a playback stream there."""
        return bool(self.pactl("list", "short", "sink-inputs").stdout.strip())

    def __exit__(self, *exception):
        for server in self.servers:
            server.terminate()
        for server in self.servers:
            server.wait()
        self.servers = []
        shutil.rmtree(self.runtime_dir, ignore_errors=True)
