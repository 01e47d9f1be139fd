#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (tools/fuzz/<target>/corpus) from the tree's resources and from
small inputs made here. Seeds that a fuzz run found are kept beside these ("found-*" files) and never rewritten.

    tools/fuzz/make-seeds.py
"""
import io
import re
import os
import struct
import zipfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FUZZ = os.path.join(ROOT, "tools", "fuzz")


def write(target, name, data):
    folder = os.path.join(FUZZ, target, "corpus")
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def read(relative):
    with open(os.path.join(ROOT, relative), "rb") as f:
        return f.read()


# ---- Archives: the Init preset with its two value maps cut to a few entries. ----
def small_archive(values=3, strings=2):
    text = read("resources/presets/Zorvek/Factory/Factory/Init").decode("latin1")
    # The value map: "count 0 0 0 len name value ...", the first such run whose entries all read as that.
    def value_map(m):
        pos, kept = m.end(), []
        try:
            for k in range(int(m.group(1))):
                space = text.index(" ", pos)
                n = int(text[pos:space])
                name = text[space + 1 : space + 1 + n]
                pos = space + 1 + n + 1
                space = text.index(" ", pos)
                value = text[pos:space]
                float(value)
                pos = space + 1
                if k < values:
                    kept.append(f"{n} {name} {value}")
        except ValueError:
            return None
        return pos, kept
    found, (pos, kept) = next((m, r) for m in re.finditer(r" ([1-9]\d*) 0 0 0 ", text) if (r := value_map(m)))
    at = found.start()
    out = text[:at] + f" {len(kept)} 0 0 0 " + " ".join(kept) + " "
    # The string map: "count 0 len name len value ...".
    space = text.index(" ", pos)
    count = int(text[pos:space])
    pos = space + 1
    space = text.index(" ", pos)
    version = text[pos:space]
    pos = space + 1
    entries = []
    for k in range(count):
        pair = []
        for _ in range(2):
            space = text.index(" ", pos)
            n = int(text[pos:space])
            pair.append(f"{n} {text[space + 1 : space + 1 + n]}")
            pos = space + 1 + n + 1
        if k < strings:
            entries.append(" ".join(pair))
    out += f"{strings} {version} " + " ".join(entries) + " " + text[pos:]
    # The product version has one home (generated/ProductInfo.h): the seeds carry another.
    out = re.sub(r" \d+ \d+\.\d+\.\d+\.\d+ ", " 7 1.0.0.1 ", out, count=1)
    return out.encode("latin1")


def be32(v):
    return struct.pack(">I", v)


def vst2_program(chunk):
    header = b"CcnK" + be32(0) + b"FPCh" + be32(1) + b"Z303" + be32(1) + be32(1) + b"Init".ljust(28, b"\0")
    return header + be32(len(chunk)) + chunk


def vst2_bank(chunk):
    header = b"CcnK" + be32(0) + b"FBCh" + be32(1) + b"Z303" + be32(1) + be32(1) + b"\0" * 128
    return header + be32(len(chunk)) + chunk


archive = small_archive()
write("state", "archive", archive)
write("state", "archive-after-foreign-bytes", b"\x00\x01host-header\x00" + archive)
write("state", "two-archives", archive + archive)
write("state", "vst2-program", vst2_program(archive))
write("state", "vst2-bank-in-wrapper", b"VstW" + be32(8) + be32(1) + be32(0) + vst2_bank(archive))
write("state", "vst2-plain-values", b"CcnK" + be32(0) + b"FxCk" + be32(1) + b"Z303" + be32(1) + be32(2) + b"\0" * 28)
write("state", "truncated-archive", archive[: len(archive) // 2])

write("preset_file", "preset", archive)
write("preset_file", "preset-truncated", archive[:200])
write("preset_file", "factory-modified", b"22 serialization::archive 10 0 0 1")

# ---- Banks: preset archives in a zip, as an export writes them; a bank whose names the library holds. ----
def bank(entries):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            z.writestr(zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0)), data)
    return buffer.getvalue()


write("bank_import", "one-preset", bank([("Factory/Init", archive)]))
write("bank_import", "same-preset-twice", bank([("Factory/Init", archive), ("Factory/Init copy", archive)]))
write("bank_import", "preset-and-image", bank([("Factory/Init", archive), ("__Bank_Image.png", b"\0\1junk")]))
write("bank_import", "truncated-preset", bank([("Factory/Init", archive[:300])]))

# ---- Database rows: one row a line, its first byte picking the table, tab-separated values. ----
rows = [
    b"A1\tInit\tFactory\t87\t../../outside\t\\N",
    b"B-9223372036854775808\t9223372036854775807\t\t%_\\\t'; DROP TABLE x; --",
    b"C2\t\xff\xfe not utf-8\t/etc/passwd\t0",
    b"D3\tBass\tSub Bass\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1",
    b"E\\N\t\\N\t\\N",
    b"F4\t" + b"x" * 300,
]
for k, line in enumerate(rows):
    write("database_rows", "row-%d" % k, line)
write("database_rows", "every-table", b"\n".join(bytes([c]) + b"1\tName\tBank\t87\tpath\t1\t0" for c in range(64, 96)))

# ---- XML: the shipped files the readers read, and small ones of each kind. ----
write("xml", "midi-config", read("resources/plugin.prefmidi.xml"))
write("xml", "featured", read("resources/presets/Zorvek/presets.featured.xml"))
write("xml", "preferences",
      '<?xml version="1.0" encoding="utf-8"?>\n<rootnode><param name="Cutoff" value="0.750000"/>'
      '<param name="Blob" data="AQI=" value="2"/><gui name="Zoom" value="1"/>'
      '<guiStr name="Skin" value="dark"/></rootnode>\n')
write("xml", "legacy-playlist",
      '<rootnode><playlist name="Live" notes="n"><preset path="Song/a.preset" name="a" uuid="1"/>'
      '<preset path="b.preset"/></playlist><playlist name="Other"/></rootnode>')
write("xml", "midi-config-include",
      '<?xml version="1.0"?><rootnode version="2"><include file="other.xml"/>'
      '<midiconfig name="Mine" factory="0"><assignment controller="1" paramid="7" channel="-1" min="0" max="1"/>'
      '</midiconfig></rootnode>')
write("xml", "full-syntax",
      '<?xml version="1.0"?><!DOCTYPE a><!-- c --><?pi x?><a b="&amp;&#65;&#x42;"><![CDATA[x<y]]>t</a>')

# ---- MIDI files. ----
def var_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def track(events):
    body = b"".join(var_length(delta) + data for delta, data in events)
    return b"MTrk" + be32(len(body)) + body


def midi_file(fmt, division, tracks):
    return b"MThd" + be32(6) + struct.pack(">HHH", fmt, len(tracks), division) + b"".join(tracks)


end = (0, b"\xff\x2f\x00")
write("midi_file", "format0",
      midi_file(0, 480, [track([(0, b"\xff\x51\x03\x07\xa1\x20"), (0, b"\x90\x3c\x64"), (480, b"\x80\x3c\x40"),
                                (0, b"\xb0\x01\x20"), end])]))
write("midi_file", "running-status",
      midi_file(0, 96, [track([(0, b"\x90\x3c\x64"), (96, b"\x3c\x00"), (0, b"\x3e\x64"), (96, b"\x3e\x00"), end])]))
write("midi_file", "format1-tempo-map",
      midi_file(1, 960, [track([(0, b"\xff\x51\x03\x0f\x42\x40"), (1920, b"\xff\x51\x03\x07\xa1\x20"), end]),
                         track([(0, b"\xc0\x05"), (0, b"\x90\x30\x7f"), (960, b"\x90\x30\x00"),
                                (0, b"\xf0\x03\x43\x12\xf7"), (0, b"\xe0\x00\x40"), end])]))
write("midi_file", "smpte", midi_file(0, 0xE728, [track([(0, b"\x90\x40\x40"), (40, b"\x80\x40\x00"), end])]))
write("midi_file", "truncated", midi_file(0, 480, [track([(0, b"\x90\x3c\x64"), end])])[:-5])

# ---- The sequence exporter's records: time (4 bytes), status, data 1, data 2, reserved. ----
def record(time, status, d1, d2):
    return struct.pack("<IBBBB", time, status, d1, d2, 0)


write("sequence_export", "notes",
      record(0, 0x91, 36, 100) + record(240, 0x81, 36, 0) + record(240, 0x91, 48, 127) + record(480, 0x91, 48, 0))
write("sequence_export", "controller-and-late",
      record(0, 0xB1, 1, 64) + record(10, 0xB1, 7, 1) + record(0x10000000, 0x91, 40, 90) + record(5, 0xC1, 3, 0))

# ---- Sequence presets: a factory sequence, and files with values the manager must refuse or bring in range. ----
# The version line goes: the product version has one home in the tree.
write("sequence_preset", "factory",
      re.sub(rb"[ \t]*<instrument_version [^>]*>\r?\n", b"", read("resources/presets/Sequences/Classic Acid.xml")))
step = '<param key="%s" value="%s" normalized="0.5"/>'
for name, params in [("out-of-range", [("Velocity1", "7.5"), ("Slide2", "-3"), ("Length", "1e39")]),
                     ("not-numbers", [("Velocity1", "nan"), ("Slide1", "inf"), ("Length", "0x10"), ("State1", "")]),
                     ("items", [("Pitch1", "G"), ("Pitch2", "H"), ("Octave3", "+2"), ("State4", "Tie")]),
                     ("unknown-and-repeated", [("Pitch99", "C"), ("Velocity1", "0.25"), ("Velocity1", "0.75")])]:
    body = "".join(step % pair for pair in params)
    write("sequence_preset", name, '<?xml version="1.0" encoding="utf-8"?>\n<rootnode>%s</rootnode>\n' % body)
write("sequence_preset", "no-value", '<rootnode><param key="Velocity1"/><param value="1"/></rootnode>')
write("sequence_preset", "not-xml", "<rootnode><param key=")

# ---- Console messages. ----
for name, body in [("help", "help"), ("set", "set Cutoff 0.5 Mode 2"), ("get", "get Cutoff"),
                   ("cc", "cc 0 74 64 71 0"), ("note", "note on 60 100"), ("midi", "midi 90 3c 64"),
                   ("complete", "set cu --complete 1"), ("quoted", 'set "Master Volume" 1 \\"x\\\\')]:
    write("console", name, f"source:tester\nreply:1\nmessage:{body}\n")
write("console", "notification", "source:tester\nnotif:help\n")

# ---- Zip archives. ----
def zip_bytes(method):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", method) as z:
        for name, data in [("Playlist/a.json", '{"idx": 0}'), ("Playlist/Song/", ""),
                           ("Playlist/Song/b.preset", archive[:100])]:
            z.writestr(zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0)), data, compress_type=method)
    return buffer.getvalue()


write("zip", "stored", zip_bytes(zipfile.ZIP_STORED))
write("zip", "deflated", zip_bytes(zipfile.ZIP_DEFLATED))


class Unseekable(io.BytesIO):
    def seek(self, *args):
        raise OSError("not seekable")


# Written to a stream that cannot seek, each entry's sizes follow its data; with zip64 sizes in an extra field.
def zip_streamed():
    buffer = Unseekable()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in [("Playlist/a.json", b'{"idx": 0}'), ("Playlist/Song/b.preset", archive[:100])]:
            with z.open(zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0)), "w", force_zip64=True) as entry:
                entry.write(data)
    return buffer.getvalue()


write("zip", "streamed-zip64", zip_streamed())

# With a zip64 end record and its locator before the end record (written past one entry).
limit = zipfile.ZIP_FILECOUNT_LIMIT
zipfile.ZIP_FILECOUNT_LIMIT = 1
write("zip", "zip64-end-record", zip_bytes(zipfile.ZIP_DEFLATED))
zipfile.ZIP_FILECOUNT_LIMIT = limit

# ---- JSON files. ----
write("json", "tag",
      '{"color":"#ff8800","display_name":"Bass","idx":2,"name":"tag_2","presets":[{"date_added":1767225600,'
      '"name":"Init","path":"Zorvek/Factory/Factory/Init"}],"show_in_menu":true,"version":1}')
write("json", "playlist",
      '{"idx":0,"instrument":"Zorvek","name":"Live","songs":[{"idx":0,"name":"Song 1","presets":[{"idx":0,'
      '"name":"Init","path":"Live/Song 1/1/Init","uuid":"1"}]}],"version":1}')
write("json", "nested", '{"a":[[[[[[1.5e300,-0,true,null,"\\u00e9\\ud83d\\ude00"]]]]]]}')


# ---- Images. ----
def gif(width, height, pixels, colours=4):
    """A GIF with a global colour table; the image data is LZW with a clear code before every code, so the
    code width stays at its first size."""
    minimum = 2
    clear, stop = 1 << minimum, (1 << minimum) + 1
    codes = []
    for p in pixels:
        codes += [clear, p]
    codes.append(stop)
    width_bits = minimum + 1
    bits, count, out = 0, 0, bytearray()
    for code in codes:
        bits |= code << count
        count += width_bits
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 0xFF)
    blocks = b"".join(bytes([len(out[i : i + 255])]) + bytes(out[i : i + 255]) for i in range(0, len(out), 255))
    table = bytes([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255])
    head = b"GIF89a" + struct.pack("<HHBBB", width, height, 0x81, 0, 0) + table
    extension = b"\x21\xf9\x04\x01\x00\x00\x00\x00"
    image = b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0)
    return head + extension + image + bytes([minimum]) + blocks + b"\x00\x3b"


def png(width, height):
    rows = b"".join(b"\0" + b"".join(bytes([x * 40 % 256, y * 60 % 256, 128, 255]) for x in range(width))
                    for y in range(height))

    def chunk(kind, data):
        return be32(len(data)) + kind + data + be32(zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


write("image", "gif-3x2", gif(3, 2, [0, 1, 2, 3, 2, 1]))
write("image", "gif-truncated", gif(3, 2, [0, 1, 2, 3, 2, 1])[:30])
write("image", "png-4x3", png(4, 3))
write("image", "jpeg-header", b"\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xff\xd9")


# ---- The dispersion panel's import text: a line per parameter, "Title : v1, v2, ...". ----
write("dispersion_import", "export", "D1 : 0.100000, -0.250000, 0.000000, 1.000000\nD2 : 0.500000\n")
write("dispersion_import", "bad-lines", "D3 : 0.1, nan\nSel : 1\nD1 : 1e40\nUnknown : 0.5\nD2 : 0.1, 0.2, 0.3, 0.4, 0.5\n")
write("dispersion_import", "no-separator", "D1\nD2 :\n : 0.5\n")

# ---- The screen-reader state file. ----
write("accessibility_state", "on", "1")
write("accessibility_state", "off", "0\n")
write("accessibility_state", "on-crlf", "1\r\nmore")
write("accessibility_state", "long-line", "1" + " " * 20)

# ---- Parameter mapping files: the shipped one, the test kit's family, and small ones of each element. ----
write("mapping_file", "shipped", read("resources/mapping.pref.xml"))
write("mapping_file", "rig", '<rootnode><param name="__HW_Mapped__" dest_slot="current"><dest name="Cutoff"/>'
      '<dest name="Reso"/></param></rootnode>')
write("mapping_file", "block", '<rootnode><block name="B" nbblock="2"><param name="P" dest_slot="current">'
      '<dest name="Cutoff"><layout name="Keys 49" param="x"/></dest></param></block></rootnode>')
write("mapping_file", "slots", '<rootnode><param name="P"><slot id="0"><dest name="Reso"/></slot></param>'
      '<defaultmappingmacro/></rootnode>')

# ---- The logger's configuration. ----
write("log_conf", "categories", "# logging\nOutputFile log.txt\nLogRotate 3\nLogInRelease 1\nLogOutputColors 0\n"
      "CsvFormat 1\ngui debug\ndatabase warning\nunknown nonsense\n")
write("log_conf", "perf", "PERF_ENABLED 1\nPERF_PERIOD 500ms\nPERF_HISTOGRAM column 10 us\nDebugAllFlag 1\nx y z\n")
write("log_conf", "blank", "\n\r\n\t \n")

# ---- Tutorial files: the shipped ones, and steps with every element the editor reads. ----
for name in sorted(os.listdir(os.path.join(ROOT, "resources", "gui_xml", "tutorials"))):
    write("tutorial_steps", "shipped-" + name.replace(" ", "-"), read(os.path.join("resources", "gui_xml", "tutorials", name)))
write("tutorial_steps", "every-element",
      '<rootnode><screen cond="next" title="T" preset="Factory/Acid Line" focus="Cutoff Reso" text="Old text">'
      '<body text="Body" style="body"/><body path="image.png" style="image"/><body text="?" style="nope"/>'
      '<zone x="10" y="-20" w="+30" h="40" id="z" parent="p" offset-y="5"/><zone x="1"/>'
      '<signal dest="Switch" slot="on"/><signal dest="Other"/></screen>'
      '<screen cond="Cutoff" focus="Cutoff"><zone x="abc" y="1" w="1" h="1"/></screen></rootnode>')

# ---- The sound designer's imports: the first byte picks comments (0), a default bank (1) or a factory bank (2).
write("sound_design_imports", "comments", b"\x00" + b"Zorvek/Factory/Acid Lines/One;A new comment\r\n"
      b"Zorvek/Factory/Acid Lines/Bass, Deep;\"Warm, deep.\"\n")
write("sound_design_imports", "comments-refused", b"\x00../outside;x\nno separator\n")
write("sound_design_imports", "default-bank", b"\x01" + bank([("Factory/One", archive)]))
write("sound_design_imports", "factory-bank", b"\x02" + bank([("Factory/One", archive), ("Factory/Two", archive)]))

# ---- The developer-mode markers: off by a first "0", on by anything else. ----
write("developer_modes", "off", "0")
write("developer_modes", "on", "1\n")
write("developer_modes", "empty", "")
write("developer_modes", "text", "sound design\r\n0")

# ---- The renderer choice's cache: an odd first byte puts the request's key line first. ----
write("renderer_cache", "keyed-software", "1renderer=llvmpipe (LLVM 15.0.7, 256 bits)\nversion=4.5 (Compatibility Profile) Mesa 23.2.1\naccelerated=0\n")
write("renderer_cache", "keyed-hardware", "3renderer=Mesa Intel(R) UHD Graphics 620\nversion=4.6 Mesa 23.2.1\naccelerated=1\n")
write("renderer_cache", "keyed-partial", "5renderer=softpipe\n")
write("renderer_cache", "unkeyed", "0renderer=llvmpipe\nversion=4.5\naccelerated=0\n")
write("renderer_cache", "other-key", "2key=0123456789abcdef\nrenderer=llvmpipe\nversion=4.5\n")

# ---- The tutorial catalogue: a category and a screen, a screen with a preset, faulty files. ----
write("tutorial_catalogue", "category", '<rootnode><category title="Basics"/><screen cond="next" title="Hello">'
      '<body style="header" text="Hi"/></screen></rootnode>')
write("tutorial_catalogue", "preset", '<rootnode><screen cond="next" title="A" preset="Bank/Lead.preset">'
      '<body style="body" text="x"/><param name="Cutoff" value="0.5"/></screen></rootnode>')
write("tutorial_catalogue", "outside-preset", '<rootnode><screen cond="next" preset="../../etc/passwd"/></rootnode>')
write("tutorial_catalogue", "not-xml", "<rootnode><screen")
for name in sorted(os.listdir(os.path.join(ROOT, "resources", "gui_xml", "tutorials")))[:2]:
    write("tutorial_catalogue", "shipped-" + name.replace(" ", "-"), read(os.path.join("resources", "gui_xml", "tutorials", name)))


# ---- Playlist archives: a playlist of one song, one that names a preset, hostile names. ----
def playlist_archive(files):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in files:
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            z.writestr(info, data)
    return out.getvalue()


def playlist_json(name, songs, instrument="Zorvek"):
    return '{"idx":0,"instrument":"%s","name":"%s","songs":%s,"version":2}' % (instrument, name, songs)


uuid = "0a1b-2c3d-4e5f-6789"
write("playlist_import", "one-song", playlist_archive([("Gig/", ""), ("Gig/Gig.json", playlist_json(
    "Gig", '[{"idx":0,"name":"Intro","presets":[]}]'))]))
write("playlist_import", "with-preset", playlist_archive([("Gig/", ""), ("Gig/Gig.json", playlist_json(
    "Gig", '[{"idx":0,"name":"Intro","presets":[{"idx":0,"name":"p","path":"Intro/%s/p","uuid":"%s"}]}]'
    % (uuid, uuid))), ("Gig/Intro/%s/p" % uuid, "not a preset")]))
write("playlist_import", "same-name", playlist_archive([("Live/", ""), ("Live/Live.json", playlist_json("Live", "[]"))]))
write("playlist_import", "climbing", playlist_archive([("../outside/x", "x"), ("Gig/Gig.json", playlist_json("Gig", "[]"))]))
write("playlist_import", "other-instrument", playlist_archive([("Gig/Gig.json", playlist_json("Gig", "[]", "Other"))]))

# ---- The file digest: empty, short and block-sized files. ----
write("file_digest", "empty", b"")
write("file_digest", "short", b"abc")
write("file_digest", "blocks", bytes(range(256)) * 40)

# ---- The usage-statistics document: one a run writes, and documents the events and the run record must go into.
write("usage_statistics", "document",
      '{\n\t"Events": [\n\t\t{\n\t\t\t"Category": "Preset",\n\t\t\t"Event": "Loaded",\n\t\t\t"instrument_name": "Zorvek",'
      '\n\t\t\t"preset_name": "Init",\n\t\t\t"rev": 2,\n\t\t\t"time_used_s": "12.000000",\n\t\t\t"ts": 1767225600,'
      '\n\t\t\t"type_name": "Bass"\n\t\t}\n\t],\n\t"session_data": {\n\t\t"Date": "Fri Jan  1 00:00:00 2027",'
      '\n\t\t"duration_s": 30,\n\t\t"rev": 2\n\t}\n}\n')
write("usage_statistics", "not-an-object", "[1, 2, 3]\n")
write("usage_statistics", "odd-members", '{"Events": {"Category": 5}, "session_data": [1], "x": 1e308, "y": -0.0}')
write("usage_statistics", "nested", '{"a":' * 40 + "null" + "}" * 40)
write("usage_statistics", "empty", b"")


# ---- Preview sounds: short MP3 streams (written with libsndfile's MPEG encoder), a cut one, and other audio.
def mp3(rate, channels, frames):
    import ctypes
    import ctypes.util
    import math
    import tempfile

    class Info(ctypes.Structure):
        _fields_ = [("frames", ctypes.c_int64), ("samplerate", ctypes.c_int), ("channels", ctypes.c_int),
                    ("format", ctypes.c_int), ("sections", ctypes.c_int), ("seekable", ctypes.c_int)]

    sndfile = ctypes.CDLL(ctypes.util.find_library("sndfile"))
    sndfile.sf_open.restype = ctypes.c_void_p
    sndfile.sf_writef_float.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int64]
    sndfile.sf_close.argtypes = [ctypes.c_void_p]
    info = Info(0, rate, channels, 0x230000 | 0x0082, 0, 0)  # SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III
    samples = (ctypes.c_float * (frames * channels))(
        *[0.5 * math.sin(2 * math.pi * 110 * (i // channels) / rate) for i in range(frames * channels)])
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "seed.mp3")
        handle = sndfile.sf_open(path.encode(), 0x20, ctypes.byref(info))  # SFM_WRITE
        if not handle:
            raise RuntimeError("libsndfile cannot write MP3 here")
        sndfile.sf_writef_float(handle, samples, frames)
        sndfile.sf_close(handle)
        with open(path, "rb") as f:
            return f.read()


mono = mp3(22050, 1, 2205)
write("preview_sound", "mono-22k", mono)
write("preview_sound", "stereo-48k", mp3(48000, 2, 4800))
write("preview_sound", "cut", mono[: len(mono) // 2])
write("preview_sound", "wav", b"RIFF" + struct.pack("<I", 40) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 1, 8000,
      16000, 2, 16) + b"data" + struct.pack("<I", 4) + b"\x00\x10\x00\xf0")
write("preview_sound", "id3-only", b"ID3\x04\x00\x00\x00\x00\x00\x0aTIT2\x00\x00\x00\x00\x00\x00")


# ---- Filmstrips: "ASTR", reserved, frame count, width, height, the frames' offsets, then the frames. ----
def strip(width, height, frames, count=None):
    count = len(frames) if count is None else count
    at = 20 + 4 * len(frames)
    offsets = []
    for frame in frames:
        offsets.append(at)
        at += len(frame)
    return (b"ASTR" + struct.pack("<IIii", 0, count, width, height) + b"".join(struct.pack("<I", o) for o in offsets)
            + b"".join(frames))


write("image_strip", "two-png", strip(4, 3, [png(4, 3), png(4, 3)]))
write("image_strip", "png-and-gif", strip(3, 2, [png(3, 2), gif(3, 2, [0, 1, 2, 3, 2, 1])]))
write("image_strip", "count-past-table", strip(4, 3, [png(4, 3)], count=9))
write("image_strip", "offset-past-end", b"ASTR" + struct.pack("<IIiiI", 0, 1, 4, 3, 4096))
write("image_strip", "cut-header", b"ASTR\x00\x00")


# ---- SVG icons: the icon font's outlines, and small documents with what the toolkit's reader takes. ----
for name in ("E900_factory.svg", "E90E_notice.svg", "E913_knob.svg"):
    write("svg_drawable", name[:-4], read("resources/icon-font/" + name))
write("svg_drawable", "gradient",
      '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><defs><linearGradient id="g" x1="0" x2="1">'
      '<stop offset="0" stop-color="#000"/><stop offset="1" stop-color="red" stop-opacity=".5"/></linearGradient>'
      '</defs><g transform="rotate(30 5 5) scale(0.9)"><rect width="8" height="6" rx="1" fill="url(#g)"/>'
      '<circle cx="5" cy="5" r="2" stroke="#000" stroke-dasharray="1,1"/><use href="#g"/></g></svg>')
write("svg_drawable", "text-and-image",
      '<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20"><text x="2" y="12" font-size="8">Ab</text>'
      '<polyline points="0,0 5,9 9,2"/><image width="2" height="2" href="data:image/png;base64,AAAA"/>'
      '<clipPath id="c"><rect width="5" height="5"/></clipPath><path clip-path="url(#c)" d="M0 0 A3 3 0 1 1 9 9z"/>'
      '</svg>')
write("svg_drawable", "not-svg", '<?xml version="1.0"?><html><body/></html>')


# ---- Font files: the brand icon font, and files that only begin as fonts. ----
brand = read("resources/fonts/Velmora.ttf")
write("font_file", "brand", brand)
write("font_file", "brand-cut", brand[: len(brand) // 3])
write("font_file", "otto-header", b"OTTO\x00\x01\x00\x00\x00\x00\x00\x00")
write("font_file", "text", "not a font\n")


# ---- The browser's rule files: reorder, regroup-and-rename, unlisted content and random restriction lines. ----
write("browser_rules", "reorder", "Acid;Bass;Pads\nDeep;Bass;##LEGACY\nBass/Acid*;##ROOT;Moved\nOld;Keys;Keys/Old\n")
write("browser_rules", "regroup", "Pads;Pads/Warm;Warm\nBass;Bass/A;Ac\nKeys;;O\n")
write("browser_rules", "unlisted", "Bass\r\nPads\r\n\r\nInit")
write("browser_rules", "restriction", "Bass;Pads\nKeys\n;;\n")
write("browser_rules", "mixed", "Bass;##ROOT;Bass/Bass\n*;##ROOT;A\nPads/Warm*;Pads;Pads\n##ROOT;Init;Init\n\r\n")
