#!/usr/bin/env python3
"""Runs the README's examples on the simulated device and compares what they
print with what the README shows.

Usage: readme_examples_test.py README BIN_DIR... (the folders put first on PATH)

An example is an indented block whose lines starting with "$ " are commands,
each followed by the output it shows. The blocks run in the README's order
in one temporary folder, as a reader pasting them would, with standard
output and error on a terminal (kxconfig prints tables there). Blocks that
need a server on a fixed port (kxdevice, curl, a device URL) are left out.
A shown line ending in "..." stands for any line that starts with the text
before it; a line "..." alone for any number of lines.
"""
import os
import re
import subprocess
import sys
import tempfile
import threading

NEEDS_A_SERVER = re.compile(r"kxdevice|curl|--device|--inventory|serve\b")


def blocks(readme):
    """The top-level indented blocks (blank lines inside them kept) that start with a command."""
    found, current = [], []
    for line in readme.splitlines() + ["end"]:
        if line.startswith("    ") or (current and line.strip() == ""):
            current.append(line[4:])
            continue
        if current and current[0].startswith("$ "):
            found.append(current)
        current = []
    return found


def commands_of(block):
    """(command, shown output lines) pairs; a command may go on over lines ending in a backslash."""
    pairs = []
    lines = iter(block)
    for line in lines:
        if line.startswith("$ "):
            command = line[2:]
            while command.endswith("\\"):
                command = command[:-1] + next(lines)
            pairs.append((command, []))
        elif pairs:
            pairs[-1][1].append(line.rstrip())
    for _, shown in pairs:
        while shown and shown[-1] == "":
            shown.pop()
    return pairs


def run_on_terminal(command, folder, env):
    master, slave = os.openpty()
    chunks = []

    def read():
        while True:
            try:
                data = os.read(master, 65536)
            except OSError:
                return
            if not data:
                return
            chunks.append(data)

    reader = threading.Thread(target=read)
    reader.start()
    try:
        subprocess.run(["bash", "-c", command], cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=slave,
                       stderr=slave, timeout=60)
    finally:
        os.close(slave)
        reader.join(10)
        os.close(master)
    text = b"".join(chunks).decode("utf-8", "replace").replace("\r\n", "\n").rstrip("\n")
    return [line.rstrip() for line in text.split("\n")] if text else []


def matches(shown, printed):
    if not shown:
        return not printed
    first = shown[0]
    if first == "...":
        return any(matches(shown[1:], printed[i:]) for i in range(len(printed) + 1))
    if not printed:
        return False
    same = printed[0].startswith(first[:-3]) if first.endswith("...") else printed[0] == first
    return same and matches(shown[1:], printed[1:])


def main():
    readme_path, bin_dirs = sys.argv[1], [os.path.abspath(d) for d in sys.argv[2:]]
    with open(readme_path, encoding="utf-8") as readme:
        examples = [pair for block in blocks(readme.read()) for pair in commands_of(block)]
    env = dict(os.environ, PATH=os.pathsep.join(bin_dirs + [os.environ.get("PATH", "")]), COLUMNS="200")
    failures, ran = 0, 0
    with tempfile.TemporaryDirectory() as folder:
        for command, shown in examples:
            if NEEDS_A_SERVER.search(command):
                continue
            ran += 1
            printed = run_on_terminal(command, folder, env)
            if not matches(shown, printed):
                failures += 1
                print("FAIL: $ " + command)
                print("  the README shows:\n    " + "\n    ".join(shown))
                print("  the program printed:\n    " + "\n    ".join(printed))
    if ran == 0:
        print("FAIL: no example found in " + readme_path)
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
