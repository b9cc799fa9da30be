#!/usr/bin/python3
"""The page's copy of the packaged assets, in forms that download small and draw the same.

Meshes go as their binary copy only, sounds as Ogg Vorbis, pictures re-compressed without changing a
pixel, the system faces cut down to the characters a page can show; build bookkeeping stays out.
Files whose copy is already newer are left alone, so a rebuild only redoes what changed. The page
fetches the copy as one gzip bundle (--bundle), which page.js unpacks into the page's file system.
Usage: pack_assets.py --assets TREE --fonts DIR --out DIR --bundle FILE
"""
import argparse
import gzip
import json
import logging
import io
import os
import shutil
import struct
import subprocess
import sys

from PIL import Image
from fontTools import subset

# Music and effects as a phone plays them; well above what its speaker can tell apart.
VORBIS_QUALITY = "4"
# The Latin text, digits and symbols the game writes (its Chinese texts fall back to the Latin face).
FONT_UNICODES = ("U+0020-007E,U+00A0-017F,U+2000-206F,U+20A0-20CF,U+2100-214F,U+2190-21FF,U+2200-22FF,"
                 "U+25A0-25FF,U+2600-26FF,U+FFFD")
FACES = ("DejaVuSans.ttf", "DejaVuSans-Bold.ttf")
SKIPPED_DIRS = {"CMakeFiles"}
SKIPPED_SUFFIXES = (".stamp", ".cmake")


class PackError(Exception):
    pass


def is_current(src, dst):
    return os.path.exists(dst) and os.path.getmtime(dst) >= os.path.getmtime(src)


def copy(src, dst):
    shutil.copy2(src, dst)


def pack_sound(src, dst):
    tmp = dst + ".part"
    run = subprocess.run(["oggenc", "-Q", "-q", VORBIS_QUALITY, "-o", tmp, src], capture_output=True, text=True)
    if run.returncode != 0:
        raise PackError(f"{src}: oggenc failed: {run.stderr.strip()}")
    os.replace(tmp, dst)


def rgba_pixels(data):
    with Image.open(io.BytesIO(data)) as im:
        return im.size, im.convert("RGBA").tobytes()


def pack_picture(src, dst):
    with open(src, "rb") as f:
        data = f.read()
    with Image.open(io.BytesIO(data)) as im:
        out = io.BytesIO()
        im.save(out, "PNG", optimize=True)
    packed = out.getvalue()
    # Only a smaller file that decodes to exactly the same pixels replaces the original.
    if len(packed) < len(data) and rgba_pixels(packed) == rgba_pixels(data):
        with open(dst, "wb") as f:
            f.write(packed)
        shutil.copystat(src, dst)
    else:
        copy(src, dst)


def pack_face(src, dst):
    logging.getLogger("fontTools").setLevel(logging.ERROR)  # it names each table it drops
    options = subset.Options()
    options.layout_features = ["*"]
    options.legacy_kern = True  # the text renderer kerns from the 'kern' table
    options.name_IDs = ["*"]
    options.notdef_outline = True
    font = subset.load_font(src, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=subset.parse_unicodes(FONT_UNICODES))
    subsetter.subset(font)
    tmp = dst + ".part"
    subset.save_font(font, tmp, options)
    font.close()
    os.replace(tmp, dst)


def plan(assets):
    """(source, page name, packer) for every file the page carries, names relative to the asset root."""
    jobs = []
    for folder, dirs, files in os.walk(assets):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS)
        for name in sorted(files):
            if name.endswith(SKIPPED_SUFFIXES):
                continue
            src = os.path.join(folder, name)
            rel = os.path.relpath(src, assets)
            if name.endswith(".mesh.json"):
                binary = src[: -len(".json")] + ".bin"
                # The loader would read a current binary copy anyway; a stale one goes nowhere.
                if os.path.exists(binary) and os.path.getmtime(binary) >= os.path.getmtime(src):
                    continue
                jobs.append((src, rel, copy))
            elif name.endswith(".mesh.bin"):
                json_file = src[: -len(".bin")] + ".json"
                if not os.path.exists(json_file) or os.path.getmtime(src) >= os.path.getmtime(json_file):
                    jobs.append((src, rel, copy))
            elif name.endswith(".wav"):
                jobs.append((src, rel[: -len(".wav")] + ".ogg", pack_sound))
            elif name.endswith(".png"):
                jobs.append((src, rel, pack_picture))
            else:
                jobs.append((src, rel, copy))
    return jobs


def pack(assets, fonts, out):
    if not os.path.isdir(assets):
        raise PackError(f"no asset tree at {assets}")
    if shutil.which("oggenc") is None:
        raise PackError("oggenc is missing (Debian package vorbis-tools)")
    jobs = [(src, os.path.join("assets", rel), packer) for src, rel, packer in plan(assets)]
    for face in FACES:
        src = os.path.join(fonts, face)
        if not os.path.exists(src):
            raise PackError(f"no {face} in {fonts} (Debian package fonts-dejavu-core)")
        jobs.append((src, os.path.join("fonts", face), pack_face))
    wanted = set()
    for src, rel, packer in jobs:
        dst = os.path.join(out, rel)
        wanted.add(os.path.normpath(dst))
        if is_current(src, dst):
            continue
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        packer(src, dst)
    # What an earlier pack made and this one does not (a removed asset, a mesh now sent as JSON) goes.
    for folder, dirs, files in os.walk(out, topdown=False):
        for name in files:
            path = os.path.normpath(os.path.join(folder, name))
            if path not in wanted:
                os.remove(path)
        if folder != out and not os.listdir(folder):
            os.rmdir(folder)
    return jobs


BUNDLE_MARK = b"MPPACK01"


def write_bundle(out, names, bundle):
    """The mark, the index's length, the index [[page path, size], ...] as JSON, then the files in turn."""
    names = sorted(names)
    index, parts = [], []
    for rel in names:
        with open(os.path.join(out, rel), "rb") as f:
            data = f.read()
        index.append(["/" + rel.replace(os.sep, "/"), len(data)])
        parts.append(data)
    head = json.dumps(index, separators=(",", ":")).encode()
    raw = BUNDLE_MARK + struct.pack("<I", len(head)) + head + b"".join(parts)
    tmp = bundle + ".part"
    with open(tmp, "wb") as f:
        f.write(gzip.compress(raw, 9, mtime=0))  # the same files give the same bundle
    os.replace(tmp, bundle)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--assets", required=True)
    parser.add_argument("--fonts", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--bundle", required=True)
    args = parser.parse_args()
    try:
        jobs = pack(args.assets, args.fonts, args.out)
    except PackError as e:
        print(f"pack_assets: {e}", file=sys.stderr)
        return 1
    names = [rel for _, rel, _ in jobs]
    write_bundle(args.out, names, args.bundle)
    size = sum(os.path.getsize(os.path.join(args.out, rel)) for rel in names)
    print(f"pack_assets: {len(jobs)} files, {size // 1024} KiB; bundle {os.path.getsize(args.bundle) // 1024} KiB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
