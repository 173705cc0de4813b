"""Stand-ins for the Mac's otool and codesign, for testing packaging where
they are missing. Each writes what the real tool writes, in its format; what
it reports comes from the files it is run on and how they were signed.

  - A fake Mach-O file is the Mach-O magic followed by JSON naming its
    minimum macOS and the libraries it loads; `otool -L` and `otool -l`
    report those.
  - `codesign` records each signing (identity, options, entitlements) in
    CODESIGN_STATE, logs every call there, and reports a recorded signing as
    codesign -d does; CODESIGN_TEAM is the team of any identity but "-", and
    CODESIGN_FAIL=--verify makes verifying fail."""

import json
from pathlib import Path

MACHO_MAGIC = b"\xcf\xfa\xed\xfe"

OTOOL = r'''#!/usr/bin/env python3
import json, sys
option, path = sys.argv[1], sys.argv[2]
with open(path, "rb") as file:
    facts = json.loads(file.read()[4:])
print(f"{path}:")
if option == "-L":
    for library in facts["libraries"]:
        print(f"\t{library} (compatibility version 1.0.0, current version 1.0.0)")
elif facts.get("minos"):
    print("Load command 9\n      cmd LC_BUILD_VERSION\n  cmdsize 32\n platform 1")
    print(f"    minos {facts['minos']}\n      sdk 26.0\n   ntools 1")
'''

CODESIGN = r'''#!/usr/bin/env python3
import json, os, sys
from pathlib import Path
state = Path(os.environ["CODESIGN_STATE"])
state.mkdir(parents=True, exist_ok=True)
args = sys.argv[1:]
with open(state / "log", "a") as log:
    log.write(" ".join(args) + "\n")
path = args[-1]
record = state / path.replace("/", "_")
if args[0] == "--force":
    entitlements = args[args.index("--entitlements") + 1] if "--entitlements" in args else None
    record.write_text(json.dumps({
        "identity": args[args.index("--sign") + 1],
        "runtime": "runtime" in args,
        "timestamp": "--timestamp" in args,
        "entitlements": Path(entitlements).read_text() if entitlements else "",
    }))
    sys.exit(0)
if args[0] == "--verify":
    sys.exit(1 if os.environ.get("CODESIGN_FAIL") == "--verify" else 0)
signed = json.loads(record.read_text())
if "--entitlements" in args:
    print(signed["entitlements"], end="")
    sys.exit(0)
ad_hoc = signed["identity"] == "-"
flags = ",".join(["adhoc"] * ad_hoc + ["runtime"] * signed["runtime"]) or "none"
print(f"Executable={path}", file=sys.stderr)
print(f"CodeDirectory v=20500 size=1 flags=0x10000({flags}) hashes=1+0 location=embedded", file=sys.stderr)
if signed["timestamp"]:
    print("Timestamp=13 Dec 2026 at 10:00:00", file=sys.stderr)
team = "not set" if ad_hoc else os.environ.get("CODESIGN_TEAM", "not set")
print(f"TeamIdentifier={team}", file=sys.stderr)
'''


def install(bin_dir: Path, **tools: str) -> None:
    """Writes the named tools (name=script) as executables into bin_dir."""
    bin_dir.mkdir(parents=True, exist_ok=True)
    for name, script in tools.items():
        (bin_dir / name).write_text(script)
        (bin_dir / name).chmod(0o755)


def write_macho(path: Path, minos: str | None, libraries: list[str]) -> None:
    path.parent.mkdir(parents=True, exist_ok=True)
    facts = {"minos": minos, "libraries": libraries}
    path.write_bytes(MACHO_MAGIC + json.dumps(facts).encode())
    path.chmod(0o755)


def shell_tool(output: str, status: int = 0) -> str:
    """A tool that writes output whatever it is asked, then exits with status."""
    return f"#!/bin/sh\ncat <<'EOF'\n{output}\nEOF\nexit {status}\n"
