#!/usr/bin/env python3
"""Lays the built companions into an app bundle and makes the Claude Desktop
extension bundle; on a Mac also signs what it laid out. Then it checks the
products and fails, with one line per fault, if any check finds one.

  package.py PRODUCTS --app APP --mcpb MCPB [--skeleton] [--sign IDENTITY]

PRODUCTS is the products.json that the build writes (build/packaging/): the
extension's facts and where the built products are. --skeleton makes APP
afresh as a bare bundle first. --sign lays out the app extensions too and
signs the bridge and each extension with IDENTITY, each extension with its
entitlements, with the hardened runtime and a secure timestamp. "-" signs ad
hoc, for a try-out: an ad hoc signature has no team, and the system stops a
sandboxed extension that claims a team's app group, so the extensions are
then signed without their app group."""

import argparse
import json
import plistlib
import subprocess
import sys
from pathlib import Path

import app_layout
import mcpb_bundle
import product_checks
from app_layout import PackagingError


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("products", type=Path)
    parser.add_argument("--app", type=Path, required=True)
    parser.add_argument("--mcpb", type=Path, required=True)
    parser.add_argument("--skeleton", action="store_true")
    parser.add_argument("--sign", metavar="IDENTITY")
    args = parser.parse_args(argv)
    try:
        package(args)
    except PackagingError as error:
        for line in str(error).splitlines():
            print(f"package: {line}", file=sys.stderr)
        return 1
    return 0


def package(args: argparse.Namespace) -> None:
    products = read_json(args.products)
    # Everything is checked before anything is laid out or signed.
    extensions = macos_extensions(products) if args.sign is not None else []
    manifest = mcpb_bundle.manifest(
        products["extension"],
        products["version"],
        products["app"]["default_location"],
        read_json(Path(products["seed"])),
    )
    if args.skeleton:
        app = products["app"]
        app_layout.make_skeleton(args.app, app["name"], app["identifier"], products["version"])
    app_layout.lay_out(
        args.app,
        Path(products["bridge"]),
        Path(products["seed"]),
        [Path(extension["bundle"]) for extension in extensions],
    )
    laid_out = laid_out_products(args.app, products, extensions, ad_hoc=args.sign == "-")
    if args.sign is not None:
        if args.sign == "-":
            print(AD_HOC_NOTICE, file=sys.stderr)
        sign(laid_out, args.sign, args.mcpb.parent)
    faults = product_checks.findings(laid_out, args.sign, products["team"])
    if faults:
        raise PackagingError("\n".join(faults))
    mcpb_bundle.write(args.mcpb, manifest)


AD_HOC_NOTICE = """\
package: signed ad hoc, for a try-out: the extensions carry no app group, as
  only a team's signature may claim one. The share extension then cannot stage
  pictures (text and links still reach the app) and the control lists no
  patterns. Set ZORVS_CODESIGN_IDENTITY to an identity of the configured team
  for the real thing."""

APP_GROUPS = "com.apple.security.application-groups"


def laid_out_products(
    app: Path, products: dict, extensions: list[dict], ad_hoc: bool
) -> list[product_checks.Product]:
    """The products as laid out in the app, with what each should be and the
    entitlements each is to be signed with. Where no extension is laid out
    (off a Mac), their configured property lists are still checked."""
    laid_out = [product_checks.Product(
        "zorvs-mcp-shim", app / app_layout.BRIDGE, products["bridge_minimum_system"])]
    for extension in products["extensions"]:
        name = extension["name"]
        info = {
            "CFBundleExecutable": name,
            "CFBundleIdentifier": extension["identifier"],
            "CFBundlePackageType": "XPC!",
            "CFBundleShortVersionString": products["version"],
            "CFBundleVersion": products["version"],
            "LSMinimumSystemVersion": extension["minimum_system"],
            "NSExtension/NSExtensionPointIdentifier": extension["extension_point"],
        }
        if extension in extensions:
            entitlements = read_plist(Path(extension["entitlements"]))
            if ad_hoc:
                entitlements.pop(APP_GROUPS, None)
            laid_out.append(product_checks.Product(
                name, app / app_layout.PLUGINS / Path(extension["bundle"]).name,
                extension["minimum_system"], entitlements, info))
        else:
            laid_out.append(product_checks.Product(
                name, Path(extension["info_plist"]), extension["minimum_system"], None, info,
                info_plist=Path(extension["info_plist"])))
    return laid_out


def macos_extensions(products: dict) -> list[dict]:
    """The app extensions, each checked to be built and to have its entitlements."""
    for extension in products["extensions"]:
        name = extension["name"]
        if not extension["bundle"]:
            raise PackagingError(f"the build has no target {name}: its {name}.appex cannot be made")
        bundle, entitlements = Path(extension["bundle"]), Path(extension["entitlements"])
        if not bundle.is_dir():
            raise PackagingError(f"{bundle} is missing: build {name} first")
        if not entitlements.is_file():
            raise PackagingError(f"the entitlements of {name} are missing: {entitlements}")
    return products["extensions"]


def sign(products: list[product_checks.Product], identity: str, scratch: Path) -> None:
    """Signs each product with its entitlements; with an identity, with the
    hardened runtime and a secure timestamp, as notarization requires."""
    options = ["--options", "runtime"] + (["--timestamp"] if identity != "-" else [])
    for product in products:
        command = ["codesign", "--force", "--sign", identity, *options]
        if product.entitlements is not None:
            entitlements = scratch / f"{product.name}.entitlements"
            scratch.mkdir(parents=True, exist_ok=True)
            with open(entitlements, "wb") as out:
                plistlib.dump(product.entitlements, out)
            command += ["--entitlements", str(entitlements)]
        run(command + [str(product.path)])


def run(command: list[str]) -> None:
    try:
        result = subprocess.run(command)
    except OSError as error:
        raise PackagingError(f"cannot run {command[0]}: {error}") from error
    if result.returncode != 0:
        raise PackagingError(f"failed ({result.returncode}): {' '.join(command)}")


def read_plist(path: Path) -> dict:
    try:
        with open(path, "rb") as file:
            return plistlib.load(file)
    except (OSError, ValueError) as error:
        raise PackagingError(f"cannot read {path}: {error}") from error


def read_json(path: Path):
    try:
        return json.loads(path.read_text(encoding="utf-8"))
    except (OSError, ValueError) as error:
        raise PackagingError(f"cannot read {path}: {error}") from error


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
