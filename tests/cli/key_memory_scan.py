# Run by gdb where tainoslov-cli stops at its exit_group: scans every readable
# mapping of the program for the key in each form it could be copied in, then
# lets the program end. A freed copy has its first bytes taken by the
# allocator's own pointers, so any run of a few of the key's characters counts. gdb's exit status: 0 no copy and the program succeeded,
# 1 otherwise. KEY_FILE names the key as the program got it (UTF-8), and
# SCAN_CONTROL a text that is surely in the program's memory, which shows that
# the scan reads it.
import os
import re

import gdb

# Long enough to be nothing but the key.
RUN_OF_CHARACTERS = 8


def finish(status, message):
    print(message)
    if gdb.selected_inferior().pid != 0:
        gdb.execute("kill")
    gdb.execute(f"quit {status}")


def readable_mappings(pid):
    with open(f"/proc/{pid}/maps") as maps:
        for line in maps:
            fields = line.split()
            name = fields[5] if len(fields) > 5 else ""
            # The kernel's own pages cannot be read through the process.
            if fields[1][0] != "r" or name.startswith(("[vvar", "[vsyscall")):
                continue
            # Code and constants of the program and its libraries: nothing is
            # ever written there, and their messages share words with the key.
            if fields[1][1] != "w" and name.startswith("/"):
                continue
            start, end = (int(bound, 16) for bound in fields[0].split("-"))
            yield start, end, name


def scan():
    with open(os.environ["KEY_FILE"], "rb") as key_file:
        key = key_file.read().rstrip(b"\r\n").decode("utf-8")
    runs = [key[at:at + RUN_OF_CHARACTERS] for at in range(len(key) - RUN_OF_CHARACTERS + 1)]
    forms = {
        form: re.compile(b"|".join(re.escape(run.encode(encoding)) for run in runs))
        for form, encoding in (
            ("UTF-8", "utf-8"),
            ("the code page", "cp1251"),
            ("UTF-16", "utf-16-le"),
        )
    }
    control = os.environ["SCAN_CONTROL"].encode()
    inferior = gdb.selected_inferior()
    if inferior.pid == 0:
        finish(1, "the program ended before its exit was caught")
    copies = []
    control_seen = False
    for start, end, name in readable_mappings(inferior.pid):
        try:
            memory = inferior.read_memory(start, end - start).tobytes()
        except gdb.MemoryError:
            finish(1, f"cannot read {start:#x}-{end:#x} {name}")
        control_seen = control_seen or control in memory
        for form, pattern in forms.items():
            for found in pattern.finditer(memory):
                copies.append(f"{form} at {start + found.start():#x} {name}: {found.group()!r}")
    if not control_seen:
        finish(1, "the scan did not see what is surely there: it reads no memory")
    if copies:
        shown = "\n  ".join(copies[:10])
        finish(1, f"{len(copies)} runs of the key's characters, the first:\n  {shown}")
    gdb.execute("continue")
    status = gdb.convenience_variable("_exitcode")
    if status != 0:
        finish(1, f"the program ended with {status}")
    finish(0, "no copy of the key")


scan()
