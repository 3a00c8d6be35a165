#!/usr/bin/env python3
"""Writes the hand-built project-folder files that the project model tests
load and save back byte for byte. Every byte that no field below names is a
non-zero filler (reserved bytes, run-time pointer slots, the bytes after a
text's terminator), so a reader that drops or rewrites anything shows.

Run from this folder: python3 make_fixtures.py
"""
import struct


def filler(size, seed):
    return bytearray(((i * 131 + seed * 17) % 251) + 1 for i in range(size))


def put(record, offset, fmt, *values):
    struct.pack_into('<' + fmt, record, offset, *values)


def put_text(record, offset, text, terminated=True):
    data = text.encode() + (b'\0' if terminated else b'')
    record[offset:offset + len(data)] = data


# ---- timeline.vdproj -------------------------------------------------------
def clip(seed, start, kind, path, in_point, source, duration, blocks, info_size):
    r = filler(648, seed)
    put(r, 0, 'q', start)
    put(r, 12, 'b', kind)
    put(r, 16, 'i', 0)                      # not an own recording
    put_text(r, 301, path)
    put(r, 568, 'q', in_point)
    put(r, 576, 'q', source)
    put(r, 592, 'q', duration)
    for slot, name in zip((616, 620, 624, 628), ('transition', 'pip', 'video', 'audio')):
        put(r, slot, 'I', 0x10000000 + seed * 0x100 + slot if name in blocks else 0)
    put(r, 636, 'i', info_size)
    put(r, 640, 'I', 0x20000000 + seed if info_size else 0)
    out = bytes(r)
    for size, name in ((88, 'transition'), (140, 'pip'), (64, 'video'), (16, 'audio')):
        if name in blocks:
            out += bytes(filler(size, seed + size))
    if info_size:
        info = filler(info_size, seed + 7)
        if info_size == 100:
            put(info, 20, 'f', 25.0)
            put(info, 76, 'i', 0)           # video stream index
        out += bytes(info)
    return out


def track(seed, kind, name, clips):
    r = filler(188, seed)
    put(r, 32, 'b', kind)
    put_text(r, 34, name)
    put(r, 136, 'i', len(clips))
    return bytes(r) + b''.join(clips)


def timeline_file():
    header = struct.pack('<b3sI', 1, b'\xa1\xa2\xa3', 0xDEADBEEF)
    t = filler(192, 1)
    put(t, 0, 'q', 10000 + 6000 + 5000 + 30000)   # total of source lengths
    put(t, 8, 'q', 30000)                         # longest track by durations
    put(t, 20, 'i', 800)
    put(t, 24, 'i', 600)
    put(t, 36, 'f', 25.0)
    put(t, 116, 'i', 44100)
    put(t, 120, 'i', 16)
    put(t, 124, 'i', 2)
    put(t, 185, 'b', 2)
    video = track(2, 2, 'Video', [
        clip(3, 0, 0, 'C:\\Media\\Intro.avi', 500, 10000, 8000, {'transition', 'pip', 'video', 'audio'}, 100),
        clip(4, 8000, 0, 'c:\\media\\INTRO.AVI', 0, 6000, 6000, {'transition', 'video'}, 100),
        clip(5, 14000, 2, 'C:\\Media\\logo.png', 0, 5000, 5000, set(), 0),
    ])
    audio = track(6, 3, 'Sound', [
        clip(7, 0, 1, 'C:\\Media\\music.mp3', 0, 30000, 30000, {'audio'}, 68),
    ])
    return header + bytes(t) + video + audio


# ---- decoration lists ------------------------------------------------------
def counted(records):
    return struct.pack('<i', len(records)) + b''.join(records)


def callouts_file():
    records = []
    for seed, start, ident in ((11, 1000, 1), (12, 5000, 2)):
        r = filler(568, seed)
        put(r, 0, 'q', start)
        put(r, 8, 'i', ident)
        put(r, 16, 'q', 3000)
        put(r, 64, 'i', 5)                 # text length (text not in this file)
        put(r, 216, 'i', 40)               # SVG path data length
        records.append(bytes(r))
    return counted(records)


def captions_file():
    out = struct.pack('<i', 2)
    for seed, start, text in ((21, 1000, b'Hello'), (22, 3000, b'World!')):
        r = filler(456, seed)
        put(r, 0, 'q', start)
        put(r, 16, 'q', 4000)
        out += bytes(r) + struct.pack('<i', len(text)) + text
    return out


def markers_file():
    out = b''
    for seed, time, name, memo in ((31, 2000, b'Marker1', b'memo'), (32, 9000, b'Chapter two', b'')):
        r = filler(32, seed)
        put(r, 0, 'q', time)
        put(r, 12, 'i', len(name))
        put(r, 20, 'i', len(memo))
        out += bytes(r) + name + memo
    return out


def png(seed, size):
    return b'\x89PNG\r\n\x1a\n' + bytes(filler(size, seed))


def cursors_file():
    records = []
    for seed, start, picture in ((41, 0, 0x0BADF00D), (42, 4000, 0x0CAFE000), (43, 8000, 0)):
        r = filler(96, seed)
        put(r, 0, 'q', start)
        put(r, 12, 'I', picture)
        put(r, 24, 'q', start + 2000)
        records.append(bytes(r))
    pictures = [png(44, 40), png(45, 57)]
    table = struct.pack('<i', len(pictures)) + b''.join(struct.pack('<i', len(p)) + p for p in pictures)
    return counted(records) + table


def zoompan_file():
    out = b''
    entries = (
        (51, '6F9619FF-8B86-D011-B42D-00C04FC964FF', ((1000, 8), (3000, 12))),
        (52, '0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0', ((6000, 0),)),
    )
    for seed, link, keys in entries:
        e = filler(48, seed)
        put_text(e, 0, link)
        put(e, 40, 'i', len(keys))
        out += bytes(e)
        for n, (start, size) in enumerate(keys):
            k = filler(128, seed + n + 1)
            put(k, 0, 'q', start)
            put(k, 16, 'q', 5000)
            put(k, 72, 'i', 0)
            put_text(k, 76, 'Zoom')
            put(k, 116, 'i', size)
            out += bytes(k) + bytes(filler(size, seed + 10 + n))
    return out


def transitions_file():
    records = []
    for seed, start in ((61, 7000), (62, 13000)):
        r = filler(88, seed)
        put(r, 0, 'q', start)
        put(r, 48, 'q', 1000)
        put(r, 72, 'i', 3)
        records.append(bytes(r))
    return counted(records)


def clipbin_file():
    out = b''
    for seed, path in ((71, 'C:\\Media\\Intro.avi'), (72, 'C:\\Media\\music.mp3')):
        r = filler(292, seed)
        put_text(r, 32, path)
        out += bytes(r)
    return out


FILES = {
    'timeline.vdproj': timeline_file,
    'callouts.cot': callouts_file,
    'captions.cap': captions_file,
    'markers.mrk': markers_file,
    'cursors.cse': cursors_file,
    'zoompan.spe': zoompan_file,
    'transitions.tsn': transitions_file,
    'clipbin.clx': clipbin_file,
}

if __name__ == '__main__':
    for name, make in FILES.items():
        with open(name, 'wb') as f:
            f.write(make())
