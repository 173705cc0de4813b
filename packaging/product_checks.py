"""What packaging checks of the products it laid out before it reports
success. Each finding is one line naming the product and its fault.

  - every executable loads only the system's libraries (`otool -L` on a
    Mach-O file, `ldd` on an ELF one);
  - every Mach-O file is built for its product's macOS (LC_BUILD_VERSION);
  - the signature verifies (`codesign --verify --strict --deep`), carries the
    entitlements it was given and, with an identity, the hardened runtime, a
    secure timestamp and the configured team;
  - each extension's property list passes `plutil -lint` and holds the keys
    the system reads to load it.

The facts come from the tools' own output, read by the small parsers below."""

import plistlib
import re
import shutil
import subprocess
from dataclasses import dataclass, field
from pathlib import Path

MACHO_MAGICS = {b"\xcf\xfa\xed\xfe", b"\xfe\xed\xfa\xcf", b"\xca\xfe\xba\xbe", b"\xbe\xba\xfe\xca"}
ELF_MAGIC = b"\x7fELF"
MACOS_SYSTEM = ("/usr/lib/", "/System/Library/")
# The C library's own parts and the toolchain runtimes a Linux build may load.
LINUX_SYSTEM = re.compile(
    r"(linux-vdso|ld-linux[-\w]*|libc|libm|libpthread|libdl|librt|libgcc_s|libstdc\+\+|libc\+\+|libc\+\+abi"
    r"|libunwind|libatomic|libasan|libubsan)\.so(\.\d+)*")


@dataclass
class Product:
    """One laid-out product and what it should be."""

    name: str
    path: Path  # the executable, or the extension's .appex
    minimum_system: str
    entitlements: dict | None = None  # as signed; None when it was not signed
    info: dict = field(default_factory=dict)  # Info.plist keys and their values
    info_plist: Path | None = None  # where no bundle is laid out: the configured one


def findings(products: list[Product], signed_with: str | None, team: str) -> list[str]:
    """Every fault of every product; signed_with is the identity ("-" for ad
    hoc) or None when nothing was signed."""
    found = []
    for product in products:
        found += [f"{product.name}: {fault}" for fault in product_faults(product, signed_with, team)]
    return found


def product_faults(product: Product, signed_with: str | None, team: str) -> list[str]:
    faults = []
    found = executables(product.path)
    if not found and product.info_plist is None:
        faults.append("holds no executable")
    for executable in found:
        faults += library_faults(executable)
        if is_macho(executable):
            faults += minimum_system_faults(executable, product.minimum_system)
    plist = product.info_plist or (product.path / "Contents/Info.plist" if product.path.is_dir() else None)
    if plist is not None:
        faults += info_faults(plist, product.info)
    if signed_with is not None:
        faults += signature_faults(product, signed_with, team)
    return faults


def executables(path: Path) -> list[Path]:
    """The Mach-O and ELF files at path or inside it."""
    files = sorted(p for p in path.rglob("*") if p.is_file()) if path.is_dir() else [path]
    return [f for f in files if magic(f) in MACHO_MAGICS | {ELF_MAGIC}]


def magic(path: Path) -> bytes:
    with open(path, "rb") as file:
        return file.read(4)


def is_macho(path: Path) -> bool:
    return magic(path) in MACHO_MAGICS


def library_faults(executable: Path) -> list[str]:
    if is_macho(executable):
        done = tool(["otool", "-L", str(executable)])
        if isinstance(done, str):
            return [done]
        libraries, system = otool_libraries(done.stdout), lambda lib: lib.startswith(MACOS_SYSTEM)
    else:
        done = tool(["ldd", str(executable)])
        if isinstance(done, str):
            return [done]
        libraries, system = ldd_libraries(done.stdout), is_linux_system
    where = f" ({executable.name})"
    return [f"loads {lib}, which is not the system's{where}" for lib in libraries if not system(lib)]


def otool_libraries(text: str) -> list[str]:
    """The install names `otool -L` lists: its lines below each file's own."""
    return [line.split(" (compatibility version")[0].strip()
            for line in text.splitlines() if line.startswith("\t")]


def ldd_libraries(text: str) -> list[str]:
    """What `ldd` resolved each needed library to (or its name when it could not)."""
    libraries = []
    for line in text.splitlines():
        line = line.strip()
        if "=>" in line:
            name, target = (part.strip() for part in line.split("=>", 1))
            target = target.split(" (")[0].strip()
            libraries.append(name if target in ("", "not found") else target)
        elif line and not line.startswith("statically linked"):
            libraries.append(line.split(" (")[0].strip())
    return libraries


def is_linux_system(library: str) -> bool:
    path = Path(library)
    in_system_folder = not path.is_absolute() or library.startswith(("/lib", "/usr/lib"))
    return in_system_folder and LINUX_SYSTEM.fullmatch(path.name) is not None


def minimum_system_faults(executable: Path, expected: str) -> list[str]:
    done = tool(["otool", "-l", str(executable)])
    if isinstance(done, str):
        return [done]
    found = build_versions(done.stdout)
    if not found:
        return [f"has no LC_BUILD_VERSION ({executable.name})"]
    return [f"is built for macOS {minos}, not {expected} ({executable.name})"
            for minos in sorted(set(found)) if minos != expected]


def build_versions(text: str) -> list[str]:
    """The minos of every LC_BUILD_VERSION command `otool -l` shows."""
    versions, in_build_version = [], False
    for line in text.splitlines():
        words = line.split()
        if words[:1] == ["cmd"]:
            in_build_version = words[1:2] == ["LC_BUILD_VERSION"]
        elif in_build_version and words[:1] == ["minos"] and len(words) == 2:
            versions.append(words[1])
    return versions


def info_faults(plist: Path, expected: dict) -> list[str]:
    if shutil.which("plutil"):
        done = tool(["plutil", "-lint", str(plist)], check=False)
        if isinstance(done, str):
            return [done]
        if done.returncode != 0:
            return [f"{plist.name} does not pass plutil -lint: {last_line(done)}"]
    try:
        with open(plist, "rb") as file:
            info = plistlib.load(file)
    except (OSError, plistlib.InvalidFileException, ValueError) as error:
        return [f"{plist.name} cannot be read: {error}"]
    faults = []
    for key, value in expected.items():
        actual = info
        for part in key.split("/"):
            actual = actual.get(part) if isinstance(actual, dict) else None
        if actual != value:
            faults.append(f"{plist.name} has {key} = {actual!r}, not {value!r}")
    return faults


def signature_faults(product: Product, identity: str, team: str) -> list[str]:
    path = str(product.path)
    done = tool(["codesign", "--verify", "--strict", "--deep", path], check=False)
    if isinstance(done, str):
        return [done]
    if done.returncode != 0:
        return [f"its signature does not verify: {last_line(done)}"]
    faults = []
    entitlements = tool(["codesign", "-d", "--entitlements", "-", "--xml", path])
    if isinstance(entitlements, str):
        return [entitlements]
    try:
        carried = plistlib.loads(entitlements.stdout.encode()) if entitlements.stdout.strip() else {}
    except (plistlib.InvalidFileException, ValueError) as error:
        return [f"its entitlements cannot be read: {error}"]
    if carried != (product.entitlements or {}):
        faults.append(f"carries the entitlements {carried}, not {product.entitlements or {}}")
    if identity == "-":
        return faults
    details = tool(["codesign", "-d", "--verbose=2", path])
    if isinstance(details, str):
        return faults + [details]
    fields = signature_fields(details.stderr)
    if "runtime" not in fields.get("flags", ""):
        faults.append("is signed without the hardened runtime")
    if "Timestamp" not in fields:
        faults.append("is signed without a secure timestamp")
    if fields.get("TeamIdentifier") != team:
        faults.append(f"is signed by team {fields.get('TeamIdentifier', 'none')}, not {team} (ZORVS_TEAM_PREFIX)")
    return faults


def signature_fields(text: str) -> dict:
    """The NAME=value lines `codesign -d --verbose=2` writes, and the
    CodeDirectory line's flags as "flags"."""
    fields = {}
    for line in text.splitlines():
        name, _, value = line.partition("=")
        fields.setdefault(name, value)
        flags = re.search(r"\bflags=\S*\(([^)]*)\)", line) if name == "CodeDirectory v" else None
        if flags:
            fields["flags"] = flags.group(1)
    return fields


def tool(command: list[str], check: bool = True) -> subprocess.CompletedProcess | str:
    """The command's result, or the fault line when it cannot be run or,
    with check, when it fails."""
    try:
        done = subprocess.run(command, capture_output=True, text=True)
    except OSError as error:
        return f"cannot run {command[0]}: {error.strerror}"
    if check and done.returncode != 0:
        return f"{' '.join(command[:2])} failed on {Path(command[-1]).name}: {last_line(done)}"
    return done


def last_line(done: subprocess.CompletedProcess) -> str:
    lines = (done.stderr or done.stdout).strip().splitlines()
    return lines[-1] if lines else f"status {done.returncode}"
