#!/usr/bin/env python3
"""The key wait of the Windows program, in a real console under Wine.

Headless Wine gives a program a console only on a terminal: each case runs
md2script.exe on a pseudo-terminal, where the console is the program's own
(as Explorer opens one), or inside cmd.exe, which shares it (as a command
prompt does). Usage: console_test.py WINE_RUN MD2SCRIPT_EXE
"""
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

SCRIPT = "MetaSkinSize 8 8\nmdlSub a\n{\nglMethod fan\n0 0 0 0 0\n1 0 0 8 0\n0 1 0 0 8\n}\n"
PROMPT = "Press a key to exit..."
failures = []


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class TerminalRun:
    def __init__(self, command, cwd):
        master, slave = pty.openpty()
        self.master = master
        # wine-run keeps the terminal as the console only when told to.
        environment = dict(os.environ, MD2SCRIPT_WINE_CONSOLE="1")
        self.process = subprocess.Popen(command, cwd=cwd, stdin=slave, stdout=slave, stderr=slave,
                                        start_new_session=True, env=environment)
        os.close(slave)
        self.shown = b""

    def read_for(self, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline:
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if ready:
                try:
                    data = os.read(self.master, 4096)
                except OSError:
                    return
                if not data:
                    return
                self.shown += data

    def text(self):
        # Wine's console draws on the terminal with escape sequences.
        return re.sub(r"\x1b\[[0-9;?]*[A-Za-z]|\x1b[()][A-Z0-9]|\r", "", self.shown.decode("utf-8", "replace"))

    def wait_exit(self, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline:
            self.read_for(0.05)
            code = self.process.poll()
            if code is not None:
                return code
        return None

    def type(self, keys):
        os.write(self.master, keys)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        os.close(self.master)


def check(what, condition, detail=""):
    if not condition:
        failures.append(what + (": " + detail if detail else ""))
        print("FAILED: " + what + (" (" + detail + ")" if detail else ""))


def run_dropped(wine_run, program, path, program_folder):
    """A file dropped on the program: Explorer starts it in its own folder
    with the file's full name. Waits for the prompt, presses Enter, and
    gives the exit status and what the window showed."""
    run = TerminalRun([wine_run, program, windows_path(path)], program_folder)
    deadline = time.time() + 20
    while PROMPT not in run.text() and run.process.poll() is None and time.time() < deadline:
        run.read_for(0.2)
    run.type(b"\r")
    code = run.wait_exit(20)
    text = run.text()
    run.close()
    return code, text


def main():
    wine_run, program = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    program_folder = os.path.dirname(os.path.abspath(program))
    work = tempfile.mkdtemp(prefix="md2script-console-")
    try:
        with open(os.path.join(work, "a.txt"), "w") as f:
            f.write(SCRIPT)
        with open(os.path.join(work, "dropped.txt"), "w") as f:
            f.write("MetaOutput dropped.md2\n" + SCRIPT)

        # A console of its own: the report, then the prompt, then the wait
        # until a key is pressed.
        run = TerminalRun([wine_run, program, "a.txt"], work)
        run.read_for(0.5)
        code = run.wait_exit(20 if PROMPT not in run.text() else 0)
        deadline = time.time() + 20
        while PROMPT not in run.text() and code is None and time.time() < deadline:
            code = run.wait_exit(0.2)
        check("own console: the prompt is shown after the report", PROMPT in run.text() and
              run.text().find("ofsEnd:") < run.text().find(PROMPT), repr(run.text()[-300:]))
        check("own console: waits for a key", run.wait_exit(1.0) is None)
        run.type(b"x")
        code = run.wait_exit(20)
        check("own console: a key ends the run with status 0", code == 0, str(code))
        run.close()

        # The same with --no-wait, and inside cmd.exe's console: no wait.
        for what, command in (("own console with --no-wait", [wine_run, program, "--no-wait", "a.txt"]),
                              ("a console shared with cmd.exe", [wine_run, "cmd", "/c", windows_path(program),
                                                                 "a.txt"])):
            run = TerminalRun(command, work)
            code = run.wait_exit(30)
            check(what + ": ends without a key", code == 0, str(code) + " " + repr(run.text()[-300:]))
            check(what + ": no prompt", PROMPT not in run.text())
            run.close()

        # A dropped file's output goes beside the file.
        left_behind = os.path.join(program_folder, "dropped.md2")
        if os.path.exists(left_behind):
            os.remove(left_behind)
        code, text = run_dropped(wine_run, program, os.path.join(work, "dropped.txt"), program_folder)
        check("dropped file: converted", code == 0, str(code) + " " + repr(text[-300:]))
        check("dropped file: the output beside it", os.path.exists(os.path.join(work, "dropped.md2")))
        check("dropped file: nothing in the program's folder", not os.path.exists(left_behind))
        if os.path.exists(left_behind):
            os.remove(left_behind)

        # A dropped file the program refuses, in a folder named in French
        # and Chinese: the window names it as Explorer shows it.
        folder = os.path.join(work, "modèle 模型")
        os.mkdir(folder)
        with open(os.path.join(folder, "vide.md2"), "w") as f:
            f.write("not a model")
        code, text = run_dropped(wine_run, program, os.path.join(folder, "vide.md2"), program_folder)
        check("dropped file refused: status 1", code == 1, str(code))
        check("dropped file refused: its name shown as it is", "\\modèle 模型\\vide.md2: " in text,
              repr(text[-300:]))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all console checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
