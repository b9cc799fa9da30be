#!/usr/bin/python3
"""The page's asset copy (src/platform/web/pack_assets.py) on a small tree: what goes in, in what form, the bundle."""
import gzip
import io
import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import wave

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "src", "platform", "web"))
import pack_assets  # noqa: E402

FONTS = "/usr/share/fonts/truetype/dejavu"


def write(path, data, mtime=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    if mtime is not None:
        os.utime(path, (mtime, mtime))


def wav_bytes(frames, rate=44100, channels=1):
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", (i * 37) % 2000 - 1000) for i in range(frames * channels)))
    return out.getvalue()


def png_bytes(mode, size=(32, 32), level=0, **options):
    im = Image.new(mode, size)
    im.putdata([tuple((x * 8 + c * 40) % 256 for c in range(len(mode))) for x in range(size[0]) for _ in range(size[1])])
    out = io.BytesIO()
    im.save(out, "PNG", compress_level=level, **options)
    return out.getvalue()


def pixels(path):
    with Image.open(path) as im:
        return im.size, im.convert("RGBA").tobytes()


def unbundle(path):
    """What page.js does with the bundle, as a second reader of the same layout."""
    with open(path, "rb") as f:
        raw = gzip.decompress(f.read())
    assert raw[:8] == pack_assets.BUNDLE_MARK
    (length,) = struct.unpack("<I", raw[8:12])
    index = json.loads(raw[12:12 + length])
    files, at = {}, 12 + length
    for name, size in index:
        files[name] = raw[at:at + size]
        at += size
    assert at == len(raw), "bytes past the last file"
    return files


class PackTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.assets = os.path.join(self.tmp.name, "assets")
        self.out = os.path.join(self.tmp.name, "packed")
        self.bundle = os.path.join(self.tmp.name, "assets.pack")

    def tearDown(self):
        self.tmp.cleanup()

    def pack(self):
        jobs = pack_assets.pack(self.assets, FONTS, self.out)
        pack_assets.write_bundle(self.out, [rel for _, rel, _ in jobs], self.bundle)
        return unbundle(self.bundle)

    def test_what_the_page_carries_and_in_what_form(self):
        a = self.assets
        t = 1_700_000_000
        write(f"{a}/Meshes/current.mesh.json", b"{}", t)
        write(f"{a}/Meshes/current.mesh.bin", b"MPMESH01 current", t + 1)
        write(f"{a}/Meshes/edited.mesh.json", b"{\"edited\": 1}", t + 1)
        write(f"{a}/Meshes/edited.mesh.bin", b"MPMESH01 stale", t)
        write(f"{a}/Meshes/alone.mesh.bin", b"MPMESH01 alone", t)
        write(f"{a}/Scenes/main.json", b"{\"scene\": 1}")
        write(f"{a}/Audios/Sounds/hit.wav", wav_bytes(11025))
        write(f"{a}/Textures/loose.png", png_bytes("RGBA"))
        write(f"{a}/Fonts/Display.copyright.txt", b"licence")
        write(f"{a}/CMakeFiles/rule.txt", b"bookkeeping")
        write(f"{a}/meshgen.stamp", b"")
        write(f"{a}/cmake_install.cmake", b"")
        files = self.pack()
        cases = [
            # (page path, expected bytes or None: must be absent, True: present and checked below)
            ("/assets/Meshes/current.mesh.bin", b"MPMESH01 current"),
            ("/assets/Meshes/current.mesh.json", None),   # the current binary copy replaces it
            ("/assets/Meshes/edited.mesh.json", b"{\"edited\": 1}"),
            ("/assets/Meshes/edited.mesh.bin", None),     # older than its JSON: the loader would not read it
            ("/assets/Meshes/alone.mesh.bin", b"MPMESH01 alone"),
            ("/assets/Scenes/main.json", b"{\"scene\": 1}"),
            ("/assets/Fonts/Display.copyright.txt", b"licence"),
            ("/assets/Audios/Sounds/hit.wav", None),
            ("/assets/Audios/Sounds/hit.ogg", True),
            ("/assets/Textures/loose.png", True),
            ("/assets/CMakeFiles/rule.txt", None),
            ("/assets/meshgen.stamp", None),
            ("/assets/cmake_install.cmake", None),
            ("/fonts/DejaVuSans.ttf", True),
            ("/fonts/DejaVuSans-Bold.ttf", True),
        ]
        for name, expected in cases:
            with self.subTest(name):
                if expected is None:
                    self.assertNotIn(name, files)
                elif expected is True:
                    self.assertIn(name, files)
                else:
                    self.assertEqual(files.get(name), expected)
        self.assertEqual(len(files), sum(1 for _, e in cases if e is not None))

        ogg = files["/assets/Audios/Sounds/hit.ogg"]
        self.assertEqual(ogg[:4], b"OggS")
        decoded = os.path.join(self.tmp.name, "hit.wav")
        with open(decoded + ".ogg", "wb") as f:
            f.write(ogg)
        subprocess.run(["oggdec", "-Q", "-o", decoded, decoded + ".ogg"], check=True)
        with wave.open(decoded) as w:
            self.assertEqual((w.getnframes(), w.getframerate(), w.getnchannels()), (11025, 44100, 1))

        png = files["/assets/Textures/loose.png"]
        self.assertLess(len(png), os.path.getsize(f"{a}/Textures/loose.png"))
        self.assertEqual(pixels(io.BytesIO(png)), pixels(f"{a}/Textures/loose.png"))

    def test_pictures_keep_their_pixels_and_shrink(self):
        cases = [
            ("rgba", png_bytes("RGBA", level=0)),
            ("rgb", png_bytes("RGB", level=0)),
            ("rgb with a transparent colour", png_bytes("RGB", level=0, transparency=(8, 48, 88))),
        ]
        for name, data in cases:
            with self.subTest(name):
                src = os.path.join(self.tmp.name, "in.png")
                dst = os.path.join(self.tmp.name, "out.png")
                write(src, data)
                pack_assets.pack_picture(src, dst)
                self.assertEqual(pixels(dst), pixels(src))
                self.assertLess(os.path.getsize(dst), len(data))

    def test_faces_keep_the_game_s_characters_and_metrics(self):
        from fontTools.ttLib import TTFont
        dst = os.path.join(self.tmp.name, "face.ttf")
        src = os.path.join(FONTS, "DejaVuSans-Bold.ttf")
        pack_assets.pack_face(src, dst)
        with TTFont(src) as full, TTFont(dst) as cut:
            self.check_face(src, dst, full, cut)

    def check_face(self, src, dst, full, cut):
        self.assertLess(os.path.getsize(dst), os.path.getsize(src) / 2)
        cmap = cut.getBestCmap()
        for ch in "AZaz09 !?%+-x:/€©é…←★":
            self.assertIn(ord(ch), cmap, ch)
        for table, field in [("hhea", "ascent"), ("hhea", "descent"), ("hhea", "lineGap"), ("head", "unitsPerEm")]:
            self.assertEqual(getattr(cut[table], field), getattr(full[table], field), table + "." + field)
        # The text renderer kerns from the 'kern' table: it must survive the cut, pair for pair.
        self.assertIn("kern", cut)
        pairs = cut["kern"].kernTables[0].kernTable
        full_pairs = full["kern"].kernTables[0].kernTable
        self.assertEqual(pairs[("T", "o")], full_pairs[("T", "o")])
        self.assertEqual(cut["hmtx"]["W"], full["hmtx"]["W"])
        # And the words come out the same, pixel for pixel, hinted and kerned as the renderer draws them.
        from PIL import ImageDraw, ImageFont
        text = "Tap To Start! AVAWAY 0123456789 x1.5 Settings Vibration 100%"
        for px in (14, 32, 61):
            shots = []
            for face in (src, dst):
                font = ImageFont.truetype(face, px, layout_engine=ImageFont.Layout.BASIC)
                im = Image.new("L", (px * len(text), px * 2))
                ImageDraw.Draw(im).text((4, 4), text, font=font, fill=255)
                shots.append(im.tobytes())
            self.assertEqual(shots[0], shots[1], f"{px} px")

    def test_a_second_pack_redoes_only_what_changed_and_drops_what_went(self):
        a = self.assets
        write(f"{a}/Audios/Sounds/hit.wav", wav_bytes(2000), 1_700_000_000)
        write(f"{a}/Scenes/old.json", b"{}")
        self.pack()
        ogg = os.path.join(self.out, "assets/Audios/Sounds/hit.ogg")
        os.utime(ogg, (1_800_000_000, 1_800_000_000))  # newer than its source: left alone
        with open(ogg, "ab") as f:
            f.write(b"mark")
        os.remove(f"{a}/Scenes/old.json")
        files = self.pack()
        self.assertTrue(files["/assets/Audios/Sounds/hit.ogg"].endswith(b"mark"))
        self.assertNotIn("/assets/Scenes/old.json", files)
        self.assertFalse(os.path.exists(os.path.join(self.out, "assets/Scenes")))

    def test_the_bundle_is_the_same_for_the_same_files(self):
        write(f"{self.assets}/Scenes/main.json", b"{\"scene\": 1}")
        self.pack()
        with open(self.bundle, "rb") as f:
            first = f.read()
        self.pack()
        with open(self.bundle, "rb") as f:
            self.assertEqual(f.read(), first)

    def test_missing_inputs_are_errors(self):
        with self.assertRaisesRegex(pack_assets.PackError, "no asset tree"):
            pack_assets.pack(os.path.join(self.tmp.name, "nowhere"), FONTS, self.out)
        write(f"{self.assets}/Scenes/main.json", b"{}")
        with self.assertRaisesRegex(pack_assets.PackError, "fonts-dejavu-core"):
            pack_assets.pack(self.assets, self.tmp.name, self.out)


if __name__ == "__main__":
    unittest.main()
