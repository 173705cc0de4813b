#!/usr/bin/env python3
"""The companions laid into an app bundle: where each file lands, that the
bridge works from there, and the Mac-only signing and checks with stand-ins
of codesign and otool.

  app_layout_test.py PRODUCTS    (build/packaging/products.json)"""

import json
import os
import plistlib
import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

import bridge_session
import fake_macos_tools

HERE = Path(__file__).resolve().parent
PRODUCTS = Path(sys.argv.pop(1)) if __name__ == "__main__" else None


def run_package(*args: str, env=None) -> subprocess.CompletedProcess:
    return subprocess.run(
        [sys.executable, str(HERE / "package.py"), *args],
        capture_output=True,
        text=True,
        env=env,
    )


def files_under(root: Path) -> set[str]:
    return {str(p.relative_to(root)) for p in root.rglob("*") if not p.is_dir()}


class PackagedAppTest(unittest.TestCase):
    def setUp(self):
        self.products = json.loads(PRODUCTS.read_text())
        self.tmp = Path(tempfile.mkdtemp(prefix="zorvs-layout-"))
        self.addCleanup(subprocess.run, ["rm", "-rf", str(self.tmp)])
        self.app = self.tmp / "Zorvs.app"
        self.home = self.tmp / "home"
        self.home.mkdir()

    def package(self, *extra: str) -> subprocess.CompletedProcess:
        return run_package(
            str(PRODUCTS), "--app", str(self.app), "--mcpb", str(self.tmp / "zorvs.mcpb"), *extra
        )

    def test_skeleton_holds_the_bridge_and_its_seed_in_helpers(self):
        done = self.package("--skeleton")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(
            files_under(self.app),
            {
                "Contents/Info.plist",
                "Contents/Helpers/zorvs-mcp-shim",
                "Contents/Helpers/tools-seed.json",
            },
        )
        bridge = self.app / "Contents/Helpers/zorvs-mcp-shim"
        self.assertTrue(os.access(bridge, os.X_OK))
        self.assertEqual(bridge.read_bytes(), Path(self.products["bridge"]).read_bytes())
        seed = self.app / "Contents/Helpers/tools-seed.json"
        self.assertEqual(seed.read_bytes(), Path(self.products["seed"]).read_bytes())
        with open(self.app / "Contents/Info.plist", "rb") as plist:
            info = plistlib.load(plist)
        self.assertEqual(info["CFBundleIdentifier"], self.products["app"]["identifier"])
        self.assertEqual(info["CFBundlePackageType"], "APPL")
        self.assertEqual(info["CFBundleShortVersionString"], self.products["version"])

    def test_bridge_finds_its_seed_and_its_app_from_where_it_lies(self):
        self.assertEqual(self.package("--skeleton").returncode, 0)
        bridge = self.app / "Contents/Helpers/zorvs-mcp-shim"
        tools, call = bridge_session.ask(
            [str(bridge)], self.home, [bridge_session.TOOLS_LIST, bridge_session.TOOLS_CALL]
        )
        self.assertEqual(tools["result"], json.loads(Path(self.products["seed"]).read_text()))
        # The app not running, the bridge names the bundle around it as the
        # app to open: it would launch that one.
        self.assertEqual(
            bridge_session.tool_error_text(call),
            f"Zorvs isn't running and couldn't be started automatically. "
            f"Open Zorvs from {self.app} and try again.",
        )

    def test_laying_into_an_existing_app_replaces_the_companions_and_keeps_the_rest(self):
        self.assertEqual(self.package("--skeleton").returncode, 0)
        own = self.app / "Contents/MacOS/Zorvs"
        own.parent.mkdir()
        own.write_text("the app's own executable")
        (self.app / "Contents/Helpers/zorvs-mcp-shim").write_text("an older bridge")
        done = self.package()
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(own.read_text(), "the app's own executable")
        self.assertEqual(
            (self.app / "Contents/Helpers/zorvs-mcp-shim").read_bytes(),
            Path(self.products["bridge"]).read_bytes(),
        )

    def test_a_folder_that_is_no_app_bundle_is_refused(self):
        self.app.mkdir()
        done = self.package()
        self.assertEqual(done.returncode, 1)
        self.assertIn("is not an app bundle", done.stderr)
        self.assertEqual(files_under(self.app), set())


SYSTEM_LIBRARIES = ["/usr/lib/libc++.1.dylib", "/System/Library/Frameworks/AppKit.framework/Versions/C/AppKit"]


class MacosSigningTest(unittest.TestCase):
    """The Mac path (--sign) with stand-ins of otool and codesign and of the
    built products, each a Mach-O file for its own macOS."""

    def setUp(self):
        self.tmp = Path(tempfile.mkdtemp(prefix="zorvs-signing-"))
        self.addCleanup(subprocess.run, ["rm", "-rf", str(self.tmp)])
        self.products = json.loads(PRODUCTS.read_text())
        built = self.tmp / "built"
        self.products["bridge"] = str(built / "zorvs-mcp-shim")
        fake_macos_tools.write_macho(
            Path(self.products["bridge"]), self.products["bridge_minimum_system"], SYSTEM_LIBRARIES)
        for extension in self.products["extensions"]:
            name = extension["name"]
            bundle = built / f"{name}.appex"
            fake_macos_tools.write_macho(
                bundle / "Contents/MacOS" / name, extension["minimum_system"], SYSTEM_LIBRARIES)
            subprocess.run(["cp", extension["info_plist"], str(bundle / "Contents/Info.plist")], check=True)
            extension["bundle"] = str(bundle)
            extension["entitlements"] = str(built / f"{name}.entitlements")
            with open(extension["entitlements"], "wb") as out:
                plistlib.dump(ENTITLEMENTS[name], out)
        tools = self.tmp / "tools"
        fake_macos_tools.install(
            tools, otool=fake_macos_tools.OTOOL, codesign=fake_macos_tools.CODESIGN)
        self.state = self.tmp / "codesign"
        self.env = dict(
            os.environ, PATH=f"{tools}:{os.environ['PATH']}", CODESIGN_STATE=str(self.state),
            CODESIGN_TEAM=self.products["team"])
        self.app = self.tmp / "Zorvs.app"
        self.mcpb = self.tmp / "out" / "zorvs.mcpb"

    def package(self, identity="Developer ID Application: Zorvs", **env: str) -> subprocess.CompletedProcess:
        products = self.tmp / "products.json"
        products.write_text(json.dumps(self.products))
        return run_package(
            str(products), "--app", str(self.app), "--skeleton", "--mcpb", str(self.mcpb),
            "--sign", identity, env=dict(self.env, **env))

    def signing_calls(self) -> list[str]:
        log = self.state / "log"
        return [line for line in log.read_text().splitlines() if line.startswith("--force")] if log.exists() else []

    def test_with_an_identity_each_product_is_signed_for_notarization_and_checked(self):
        done = self.package()
        self.assertEqual(done.returncode, 0, done.stderr)
        sign = "--force --sign Developer ID Application: Zorvs --options runtime --timestamp"
        bridge = self.app / "Contents/Helpers/zorvs-mcp-shim"
        share = self.app / "Contents/PlugIns/PlavikShare.appex"
        controls = self.app / "Contents/PlugIns/ZorvsControls.appex"
        signed = self.mcpb.parent
        self.assertEqual(
            self.signing_calls(),
            [
                f"{sign} {bridge}",
                f"{sign} --entitlements {signed / 'PlavikShare.entitlements'} {share}",
                f"{sign} --entitlements {signed / 'ZorvsControls.entitlements'} {controls}",
            ],
        )
        log = (self.state / "log").read_text().splitlines()
        for product in [bridge, share, controls]:
            self.assertIn(f"--verify --strict --deep {product}", log)
        for name in ENTITLEMENTS:
            with open(signed / f"{name}.entitlements", "rb") as file:
                self.assertEqual(plistlib.load(file), ENTITLEMENTS[name])
        self.assertTrue(self.mcpb.is_file())

    def test_ad_hoc_signs_the_extensions_without_their_app_group_and_says_so(self):
        done = self.package("-")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("--force --sign - --options runtime --entitlements", "\n".join(self.signing_calls()))
        self.assertNotIn("--timestamp", "\n".join(self.signing_calls()))
        for name, entitlements in ENTITLEMENTS.items():
            with open(self.mcpb.parent / f"{name}.entitlements", "rb") as file:
                signed = plistlib.load(file)
            self.assertNotIn("com.apple.security.application-groups", signed)
            self.assertEqual(signed["com.apple.security.app-sandbox"], True)
        self.assertIn("signed ad hoc", done.stderr)
        self.assertIn("carry no app group", done.stderr)

    def test_each_fault_found_is_one_line_naming_the_product_and_fails_packaging(self):
        def share_executable() -> Path:
            return Path(self.products["extensions"][0]["bundle"]) / "Contents/MacOS/PlavikShare"

        cases = [
            ("a Homebrew library",
             lambda: fake_macos_tools.write_macho(
                 share_executable(), "13.0",
                 SYSTEM_LIBRARIES + ["/opt/homebrew/opt/utf8proc/lib/libutf8proc.3.dylib"]),
             {}, "package: PlavikShare: loads /opt/homebrew/opt/utf8proc/lib/libutf8proc.3.dylib, "
                 "which is not the system's (PlavikShare)"),
            ("built for a newer macOS",
             lambda: fake_macos_tools.write_macho(Path(self.products["bridge"]), "15.0", SYSTEM_LIBRARIES),
             {}, "package: zorvs-mcp-shim: is built for macOS 15.0, not 11.0 (zorvs-mcp-shim)"),
            ("another team", lambda: None, {"CODESIGN_TEAM": "OTHERTEAM1"},
             f"package: ZorvsControls: is signed by team OTHERTEAM1, not {self.products['team']} "
             "(ZORVS_TEAM_PREFIX)"),
            ("a signature that does not verify", lambda: None, {"CODESIGN_FAIL": "--verify"},
             "package: zorvs-mcp-shim: its signature does not verify"),
        ]
        for label, damage, env, line in cases:
            with self.subTest(label):
                self.setUp()
                damage()
                done = self.package(**env)
                self.assertEqual(done.returncode, 1)
                self.assertIn(line, done.stderr)
                self.assertFalse(self.mcpb.exists())

    def test_a_missing_product_stops_packaging_before_anything_is_signed(self):
        cases = [
            ("no target", lambda e: e.update(bundle=""), "the build has no target ZorvsControls"),
            ("not built", lambda e: e.update(bundle=str(self.tmp / "none.appex")), "build ZorvsControls first"),
            ("no entitlements", lambda e: Path(e["entitlements"]).unlink(), "the entitlements of ZorvsControls are missing"),
        ]
        for label, damage, message in cases:
            with self.subTest(label):
                self.setUp()
                damage(self.products["extensions"][1])
                done = self.package()
                self.assertEqual(done.returncode, 1)
                self.assertIn(message, done.stderr)
                self.assertEqual(self.signing_calls(), [])
                self.assertFalse(self.mcpb.exists())


ENTITLEMENTS = {
    "PlavikShare": {
        "com.apple.security.app-sandbox": True,
        "com.apple.security.application-groups": ["ZORVSTEAM1.group.com.zorvs.app"],
        "com.apple.security.files.user-selected.read-only": True,
    },
    "ZorvsControls": {
        "com.apple.security.app-sandbox": True,
        "com.apple.security.application-groups": ["ZORVSTEAM1.group.com.zorvs.app"],
    },
}


if __name__ == "__main__":
    unittest.main()
