#!/usr/bin/env python3
"""The rules packaging checks its products by: on this machine's own build
(the bridge through ldd, the extensions' configured property lists), and on
the Mac tools' output as they write it, from stand-ins.

  product_checks_test.py PRODUCTS    (build/packaging/products.json)"""

import json
import os
import plistlib
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import fake_macos_tools
import product_checks
from product_checks import Product

PRODUCTS = Path(sys.argv.pop(1)) if __name__ == "__main__" else None
SYSTEM = ["/usr/lib/libSystem.B.dylib", "/System/Library/Frameworks/Foundation.framework/Versions/C/Foundation"]


class Checks(unittest.TestCase):
    def setUp(self):
        self.products = json.loads(PRODUCTS.read_text())
        self.tmp = Path(tempfile.mkdtemp(prefix="zorvs-checks-"))
        self.addCleanup(shutil.rmtree, self.tmp)
        self.tools = self.tmp / "tools"
        self.tools.mkdir()
        path = os.environ["PATH"]
        self.addCleanup(os.environ.__setitem__, "PATH", path)
        os.environ["PATH"] = f"{self.tools}:{path}"

    def extension_info(self, extension: dict) -> dict:
        return {
            "CFBundleExecutable": extension["name"],
            "CFBundleIdentifier": extension["identifier"],
            "CFBundleShortVersionString": self.products["version"],
            "CFBundleVersion": self.products["version"],
            "LSMinimumSystemVersion": extension["minimum_system"],
            "NSExtension/NSExtensionPointIdentifier": extension["extension_point"],
        }

    def test_this_machines_build_passes(self):
        products = [Product("zorvs-mcp-shim", Path(self.products["bridge"]), "11.0")]
        for extension in self.products["extensions"]:
            plist = Path(extension["info_plist"])
            products.append(Product(extension["name"], plist, extension["minimum_system"],
                                    info=self.extension_info(extension), info_plist=plist))
        self.assertEqual(product_checks.findings(products, None, self.products["team"]), [])

    def test_libraries_outside_the_system_are_found_in_ldd_output(self):
        ldd = "\n".join([
            "\tlinux-vdso.so.1 (0x00007ffd)",
            "\tlibm.so.6 => /lib/x86_64-linux-gnu/libm.so.6 (0x00007f01)",
            "\tlibutf8proc.so.2 => /usr/local/lib/libutf8proc.so.2 (0x00007f02)",
            "\tlibdouble-conversion.so.3 => not found",
            "\tlibc.so.6 => /lib/x86_64-linux-gnu/libc.so.6 (0x00007f03)",
            "\t/lib64/ld-linux-x86-64.so.2 (0x00007f04)",
        ])
        fake_macos_tools.install(self.tools, ldd=fake_macos_tools.shell_tool(ldd))
        elf = self.tmp / "zorvs-mcp-shim"
        elf.write_bytes(b"\x7fELF" + bytes(60))
        self.assertEqual(
            product_checks.findings([Product("zorvs-mcp-shim", elf, "11.0")], None, "T"),
            [
                "zorvs-mcp-shim: loads /usr/local/lib/libutf8proc.so.2, which is not the system's (zorvs-mcp-shim)",
                "zorvs-mcp-shim: loads libdouble-conversion.so.3, which is not the system's (zorvs-mcp-shim)",
            ],
        )

    def test_a_mach_o_file_may_load_only_from_usr_lib_and_system(self):
        fake_macos_tools.install(self.tools, otool=fake_macos_tools.OTOOL)
        cases = [
            ("system only", SYSTEM, []),
            ("Homebrew", SYSTEM + ["/opt/homebrew/opt/utf8proc/lib/libutf8proc.3.dylib"],
             ["X: loads /opt/homebrew/opt/utf8proc/lib/libutf8proc.3.dylib, which is not the system's (X)"]),
            ("rpath", ["@rpath/libswiftCore.dylib"], ["X: loads @rpath/libswiftCore.dylib, which is not the system's (X)"]),
            ("/usr/local", ["/usr/local/lib/libfoo.dylib"], ["X: loads /usr/local/lib/libfoo.dylib, which is not the system's (X)"]),
        ]
        for label, libraries, expected in cases:
            with self.subTest(label):
                fake_macos_tools.write_macho(self.tmp / "X", "13.0", libraries)
                self.assertEqual(product_checks.findings([Product("X", self.tmp / "X", "13.0")], None, "T"), expected)
        with self.subTest("otool fails"):
            fake_macos_tools.install(self.tools, otool=fake_macos_tools.shell_tool("X: is not an object file", 1))
            self.assertEqual(product_checks.findings([Product("X", self.tmp / "X", "13.0")], None, "T"),
                             ["X: otool -L failed on X: X: is not an object file",
                              "X: otool -l failed on X: X: is not an object file"])

    def test_every_mach_o_file_in_a_bundle_is_built_for_the_products_macos(self):
        fake_macos_tools.install(self.tools, otool=fake_macos_tools.OTOOL)
        bundle = self.tmp / "PlavikShare.appex"
        fake_macos_tools.write_macho(bundle / "Contents/MacOS/PlavikShare", "13.0", SYSTEM)
        (bundle / "Contents/Resources").mkdir(parents=True)
        (bundle / "Contents/Resources/notes.txt").write_text("not an executable")
        shutil.copy(self.products["extensions"][0]["info_plist"], bundle / "Contents/Info.plist")
        product = Product("PlavikShare", bundle, "13.0")
        self.assertEqual(product_checks.findings([product], None, "T"), [])
        with self.subTest("no executable"):
            empty = self.tmp / "Empty.appex"
            shutil.copytree(bundle / "Contents/Resources", empty / "Contents/Resources")
            shutil.copy(bundle / "Contents/Info.plist", empty / "Contents/Info.plist")
            self.assertEqual(product_checks.findings([Product("E", empty, "13.0")], None, "T"),
                             ["E: holds no executable"])
        cases = [
            ("newer", "15.0", ["PlavikShare: is built for macOS 15.0, not 13.0 (helper)"]),
            ("older", "11.0", ["PlavikShare: is built for macOS 11.0, not 13.0 (helper)"]),
            ("none", None, ["PlavikShare: has no LC_BUILD_VERSION (helper)"]),
        ]
        for label, minos, expected in cases:
            with self.subTest(label):
                fake_macos_tools.write_macho(bundle / "Contents/MacOS/helper", minos, SYSTEM)
                self.assertEqual(product_checks.findings([product], None, "T"), expected)

    def test_the_minimum_macos_is_read_as_otool_writes_it(self):
        # The Mac's own otool, or LLVM's, which writes the same.
        otool = shutil.which("otool") or shutil.which("llvm-otool") or shutil.which("llvm-otool-14")
        if otool is None or shutil.which("clang") is None:
            self.skipTest("needs clang and otool or llvm-otool")
        fake_macos_tools.install(self.tools, otool=f'#!/bin/sh\nexec {otool} "$@"\n')
        source = self.tmp / "empty.c"
        source.write_text("int zorvs_empty(void) { return 0; }\n")
        built = self.tmp / "empty.o"
        subprocess.run(["clang", "-target", "arm64-apple-macos13.0", "-c", str(source), "-o", str(built)], check=True)
        self.assertEqual(product_checks.minimum_system_faults(built, "13.0"), [])
        self.assertEqual(product_checks.minimum_system_faults(built, "26.0"),
                         ["is built for macOS 13.0, not 26.0 (empty.o)"])

    def test_a_property_list_must_lint_and_hold_the_keys_the_system_reads(self):
        extension = self.products["extensions"][0]
        with open(extension["info_plist"], "rb") as file:
            info = plistlib.load(file)

        def damaged(change):
            copy = json.loads(json.dumps(info))
            change(copy)
            return copy

        cases = [
            ("wrong version", damaged(lambda i: i.update(CFBundleVersion="1")),
             [f"Info.plist has CFBundleVersion = '1', not '{self.products['version']}'"]),
            ("no extension point", damaged(lambda i: i["NSExtension"].pop("NSExtensionPointIdentifier")),
             [f"Info.plist has NSExtension/NSExtensionPointIdentifier = None, not '{extension['extension_point']}'"]),
            ("older macOS", damaged(lambda i: i.update(LSMinimumSystemVersion="12.0")),
             [f"Info.plist has LSMinimumSystemVersion = '12.0', not '{extension['minimum_system']}'"]),
        ]
        for label, value, expected in cases:
            with self.subTest(label):
                plist = self.tmp / "Info.plist"
                with open(plist, "wb") as out:
                    plistlib.dump(value, out)
                self.assertEqual(product_checks.info_faults(plist, self.extension_info(extension)), expected)
        with self.subTest("not a property list"):
            plist = self.tmp / "Info.plist"
            plist.write_text("<plist><dict><key>CFBundleVersion</key></dict>")
            faults = product_checks.info_faults(plist, self.extension_info(extension))
            self.assertEqual(len(faults), 1)
            self.assertRegex(faults[0], r"^Info.plist (does not pass plutil -lint|cannot be read)")

    def test_signatures_are_read_as_codesign_writes_them(self):
        details = """\
Executable=/x/Zorvs.app/Contents/PlugIns/PlavikShare.appex/Contents/MacOS/PlavikShare
Identifier=com.zorvs.app.share
Format=app bundle with Mach-O thin (arm64)
CodeDirectory v=20500 size=1045 flags=0x10000(runtime) hashes=22+7 location=embedded
Signature size=9045
Authority=Developer ID Application: Zorvs (ZORVSTEAM1)
Timestamp=13 Dec 2026 at 10:00:00
TeamIdentifier=ZORVSTEAM1"""
        fields = product_checks.signature_fields(details)
        self.assertEqual(fields["flags"], "runtime")
        self.assertEqual(fields["TeamIdentifier"], "ZORVSTEAM1")
        self.assertIn("Timestamp", fields)
        ad_hoc = product_checks.signature_fields(
            "CodeDirectory v=20400 size=1 flags=0x20002(adhoc,linker-signed) hashes=1+0 location=embedded\n"
            "Signature=adhoc\nTeamIdentifier=not set")
        self.assertEqual(ad_hoc["flags"], "adhoc,linker-signed")
        self.assertEqual(ad_hoc["TeamIdentifier"], "not set")

    def test_a_signature_must_carry_its_entitlements_the_runtime_a_timestamp_and_the_team(self):
        fake_macos_tools.install(self.tools, otool=fake_macos_tools.OTOOL, codesign=fake_macos_tools.CODESIGN)
        state = self.tmp / "codesign"
        os.environ["CODESIGN_STATE"], os.environ["CODESIGN_TEAM"] = str(state), "ZORVSTEAM1"
        self.addCleanup(os.environ.pop, "CODESIGN_STATE")
        self.addCleanup(os.environ.pop, "CODESIGN_TEAM")
        executable = self.tmp / "zorvs-mcp-shim"
        fake_macos_tools.write_macho(executable, "11.0", SYSTEM)
        entitlements = self.tmp / "signed.entitlements"
        with open(entitlements, "wb") as out:
            plistlib.dump({"com.apple.security.app-sandbox": True}, out)
        cases = [
            ("sound", ["--options", "runtime", "--timestamp"], None, "ZORVSTEAM1", []),
            ("no runtime", ["--timestamp"], None, "ZORVSTEAM1", ["B: is signed without the hardened runtime"]),
            ("no timestamp", ["--options", "runtime"], None, "ZORVSTEAM1", ["B: is signed without a secure timestamp"]),
            ("other team", ["--options", "runtime", "--timestamp"], None, "OTHER",
             ["B: is signed by team OTHER, not ZORVSTEAM1 (ZORVS_TEAM_PREFIX)"]),
            ("unexpected entitlements", ["--options", "runtime", "--timestamp", "--entitlements", str(entitlements)],
             None, "ZORVSTEAM1", ["B: carries the entitlements {'com.apple.security.app-sandbox': True}, not {}"]),
        ]
        for label, options, expected_entitlements, team, expected in cases:
            with self.subTest(label):
                os.environ["CODESIGN_TEAM"] = team
                subprocess.run(["codesign", "--force", "--sign", "Developer ID", *options, str(executable)], check=True)
                product = Product("B", executable, "11.0", expected_entitlements)
                self.assertEqual(product_checks.findings([product], "Developer ID", "ZORVSTEAM1"), expected)
        with self.subTest("ad hoc needs no team, runtime or timestamp"):
            subprocess.run(["codesign", "--force", "--sign", "-", str(executable)], check=True)
            self.assertEqual(product_checks.findings([Product("B", executable, "11.0")], "-", "ZORVSTEAM1"), [])


if __name__ == "__main__":
    unittest.main()
