#!/usr/bin/env python3
"""Builds a throw-away sandbox in which Mossbarrow can be tried without the games.

    make_sandbox.py --build-dir BUILD [--sandbox DIR] [--last-selection NAME]
                    [--window-geometry LEFT,TOP,WIDTH,HEIGHT] [--no-damaged]

The sandbox holds:
  program/   the built program, its language file and decoder module, and a settings
             file that already names the two game folders and the mission folder, so
             the program starts straight into its list;
  Thief/     a Thief 1 folder, Thief2/ a Thief 2 folder: what the setup dialog checks
             for, a few game files for the backups to protect, a save game, and a small
             stand-in program installed as thief.exe / thief2.exe / dromEd.exe that shows
             which mission the folder holds;
  missions/  a dozen generated mission archives, one for each thing the program looks
             at (titles, notes, language folders, flag files, mp3 sounds, game
             detection ...), and one damaged download.

Without --sandbox a new temporary folder is made. A folder given with --sandbox must be
empty, not exist yet, or be a sandbox made earlier by this script (it is then made
anew). Nothing outside the sandbox is written. The sandbox path is printed on standard
output; progress goes to standard error.

Only the Python standard library is used, plus `lame` for the mp3 sounds.
"""

import argparse
import math
import os
import random
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import textwrap
import wave
import zipfile

MARKER = ".mossbarrow-demo"
ZIP_DATE = (2004, 3, 14, 21, 30, 0)
CRLF = "\r\n"

PROGRAM_FILES = ("mossbarrow", "Mslanguage.dat", "elamp.esp")
OPTIONAL_PROGRAM_FILES = ("mossbarrow-cli",)


class SandboxError(Exception):
    pass


def note(text):
    print(text, file=sys.stderr)


# --------------------------------------------------------------------------- files

def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(path, "wb") as f:
        f.write(data)


def crlf(lines):
    return CRLF.join(lines) + CRLF


def copy_executable(src, dst):
    # A copy, never a link: the program takes its program directory from its own
    # resolved path, so a link would make it use (and write beside) the build's copy.
    shutil.copyfile(src, dst)
    mode = os.stat(dst).st_mode
    os.chmod(dst, mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)


# --------------------------------------------------------------------------- content

def mission_file(game, number, seed):
    """A stand-in for a Dark engine mission file. Only a Thief 2 mission carries the
    sky object variable whose tag name tells the two games apart."""
    rnd = random.Random(seed)
    tags = [b"FILE_TYPE", b"BRLIST", b"BRHEAD", b"MAPPARAM", b"ROOM_DB", b"AI_ROOM_DB",
            b"P$ModelName", b"L$Contains", b"QUEST_DB"]
    if game == 2:
        tags.insert(4, b"SKYOBJVAR")
    out = bytearray(b"DEMO-MIS\x00\x01\x00\x00")
    out += struct.pack("<I", number)
    for tag in tags:
        out += tag.ljust(12, b"\x00")
        chunk = bytes(rnd.randrange(0, 7) for _ in range(rnd.randrange(600, 1600)))
        out += struct.pack("<I", len(chunk)) + chunk
    return bytes(out)


def goals(texts):
    lines = []
    for i, t in enumerate(texts):
        lines.append('goal_text_%d: "%s"' % (i, t))
    return crlf(lines)


def book(pages):
    return crlf(['page_%d: "%s"' % (i, p) for i, p in enumerate(pages)])


def pcx(seed, size=2400):
    # A PCX header (manufacturer 10, version 5, RLE, 8 bits) followed by picture bytes.
    rnd = random.Random(seed)
    header = struct.pack("<BBBBHHHHHH", 10, 5, 1, 8, 0, 0, 63, 63, 72, 72)
    header = header.ljust(128, b"\x00")
    return header + bytes(rnd.randrange(0, 256) for _ in range(size))


def blob(magic, seed, size):
    rnd = random.Random(seed)
    return magic + bytes(rnd.randrange(0, 32) for _ in range(size))


def avi(seed):
    body = blob(b"AVI LIST", seed, 3000)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def rtf(title, paragraphs):
    def esc(s):
        out = []
        for ch in s:
            if ch in "\\{}":
                out.append("\\" + ch)
            elif ord(ch) > 127:
                out.append("\\'%02x" % ord(ch.encode("cp1252")))
            else:
                out.append(ch)
        return "".join(out)
    body = ["{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}",
            "\\f0\\fs28{\\b %s}\\par\\fs20" % esc(title)]
    for p in paragraphs:
        body.append("\\par %s\\par" % esc(p))
    body.append("}")
    return crlf(body).encode("ascii")


def tone_wav(path, freq, seconds=0.6, rate=22050):
    frames = bytearray()
    for i in range(int(seconds * rate)):
        envelope = min(1.0, i / 800.0, (seconds * rate - i) / 800.0)
        sample = int(9000 * envelope * math.sin(2 * math.pi * freq * i / rate))
        frames += struct.pack("<h", sample)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


class Sounds:
    """Makes wav tones and, through lame, mp3 files, in a work folder of the sandbox."""

    def __init__(self, work):
        self.work = work
        self.count = 0
        self.lame = shutil.which("lame")

    def wav(self, freq):
        self.count += 1
        path = os.path.join(self.work, "tone%d.wav" % self.count)
        tone_wav(path, freq)
        with open(path, "rb") as f:
            return f.read()

    def mp3(self, freq):
        if not self.lame:
            raise SandboxError("lame is needed for the mp3 sounds of the demo missions "
                               "(tools/setup-deps.sh installs it)")
        self.count += 1
        src = os.path.join(self.work, "tone%d.wav" % self.count)
        dst = os.path.join(self.work, "tone%d.mp3" % self.count)
        tone_wav(src, freq)
        subprocess.run([self.lame, "--quiet", "-m", "m", "-b", "48", src, dst],
                       check=True, stdin=subprocess.DEVNULL)
        with open(dst, "rb") as f:
            return f.read()


def make_zip(path, members, folders=()):
    """members: list of (name with "/" separators, bytes or str). folders: names of
    directory entries to store as well, as many real downloads carry them."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for folder in folders:
            info = zipfile.ZipInfo(folder.rstrip("/") + "/", ZIP_DATE)
            info.external_attr = (0o40755 << 16) | 0x10
            z.writestr(info, b"")
        for name, data in members:
            info = zipfile.ZipInfo(name, ZIP_DATE)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, data if isinstance(data, bytes) else data.encode("utf-8"))


# --------------------------------------------------------------------------- missions

def missions(sounds):
    """The demo missions: (archive name, members, folders, what it shows)."""
    m = []

    m.append(("BlackwaterVault", "Thief 2; everything at once: title, rich-text notes "
              "(a plain-text readme of the same name loses to them), map, automap, goals, "
              "textures, mp3 and wav sounds, objects, creatures, books, a movie, a script, "
              "game-system data, and a .dll that installation leaves out", [
        ("miss20.mis", mission_file(2, 20, 1)),
        ("strings/titles.str", crlf(['title_20: "The Blackwater Vault"'])),
        ("intrface/miss20/goals.str", goals(["Find a way into the vault under the river",
                                             "Steal the Blackwater Ledger",
                                             "Get out without killing anyone"])),
        ("intrface/miss20/page001.pcx", pcx(11)),
        ("intrface/miss20/page002.pcx", pcx(12)),
        ("intrface/miss20/p001ra.bin", blob(b"RA", 13, 600)),
        ("fam/vault/wetstone.pcx", pcx(14, 4000)),
        ("fam/vault/rust.pcx", pcx(15, 4000)),
        ("snd/vault/drip.mp3", sounds.mp3(660)),
        ("snd/vault/grate.wav", sounds.wav(180)),
        ("obj/ledger.bin", blob(b"LGMD", 16, 900)),
        ("obj/txt16/ledger.pcx", pcx(17, 500)),
        ("mesh/vaultguard.bin", blob(b"LGMM", 18, 1200)),
        ("books/ledger01.str", book(["The water comes in at night.",
                                     "Move the ledger before the flood."])),
        ("movies/flooded.avi", avi(19)),
        ("vaultdoor.osm", blob(b"MZ-OSM-DEMO", 20, 700)),
        ("vault.gam", blob(b"GAMSYS", 21, 1500)),
        ("tools/fmhelper.dll", blob(b"MZ", 22, 400)),
        ("BlackwaterVault.txt", "The Blackwater Vault - plain readme (the RTF notes win).\r\n"),
        ("BlackwaterVault.rtf", rtf("The Blackwater Vault", [
            "A Thief 2 mission for the Mossbarrow demo.",
            "Everything a mission can bring is in here: map and automap, goals, new "
            "textures, sounds in mp3 and wav, objects, a creature, a book, a movie, a "
            "script and its own game-system file.",
            "The mp3 sound becomes a wav file when the mission is installed."])),
    ], ["intrface", "intrface/miss20", "snd", "snd/vault", "fam", "fam/vault"]))

    m.append(("LanternHill", "Thief 1; title, plain-text notes in UTF-8, map and goals, a wav "
              "sound, a book, and a legacy saves folder (LanternHill.zipSAVES) beside the "
              "archive that installation moves into the game's SAVES folder", [
        ("miss17.mis", mission_file(1, 17, 2)),
        ("strings/titles.str", crlf(['title_17: "Lantern Hill"'])),
        ("intrface/miss17/goals.str", goals(["Light the seven lanterns on the hill",
                                             "Return to the inn before dawn"])),
        ("intrface/miss17/page001.pcx", pcx(31)),
        ("snd/lantern/wind.wav", sounds.wav(220)),
        ("books/hillnote.str", book(["Seven lanterns, seven keepers."])),
        ("LanternHill.txt", "Lantern Hill\r\n============\r\n\r\nA short Thief 1 mission for "
                            "the Mossbarrow demo.\r\nNotes in plain UTF-8 text: caf\u00e9, "
                            "na\u00efve, \u201cquoted\u201d, 7\u00a0\u00b0C.\r\n"),
    ], []))

    m.append(("Stillwater", "Thief 1; a mission file named like the mission (stillwater.mis), "
              "so installation gives it a free number; no titles file; notes in "
              "windows-1252 with umlauts; the Thief 1 folder keeps its saves from an "
              "earlier play in allsaves\\Stillwater_saves.zip", [
        ("stillwater.mis", mission_file(1, 0, 3)),
        ("intrface/goals.str", goals(["Drain the mill pond", "Find the miller's strongbox"])),
        ("intrface/page001.pcx", pcx(41)),
        ("Stillwater.txt", ("Die M\u00fchle am Stillwasser\r\n\r\nEine Mission f\u00fcr Thief 1. "
                            "Gr\u00f6\u00dfe: klein. \u00dcbung macht den Meisterdieb; "
                            "\u00c4rger gibt es trotzdem.\r\n").encode("cp1252")),
    ], []))

    m.append(("TwoTongues", "Thief 1; language folders intrface\\english\\ and "
              "intrface\\german\\ (the Thief 1 folder is set to English, so no choice is "
              "needed); notes only in a readme.txt not named like the archive", [
        ("miss21.mis", mission_file(1, 21, 4)),
        ("strings/titles.str", crlf(['title_21: "Two Tongues"'])),
        ("intrface/english/goals.str", goals(["Steal the bilingual dictionary"])),
        ("intrface/german/goals.str", goals(["Stiehl das zweisprachige W\u00f6rterbuch"])),
        ("intrface/english/page001.pcx", pcx(51)),
        ("intrface/german/page001.pcx", pcx(52)),
        ("readme.txt", "Two Tongues - a mission in English and German.\r\n"
                       "The notes file is not named like the archive; the first .txt is shown.\r\n"),
    ], []))

    m.append(("RavensLedger", "Thief 2; language folders for English and French only (the "
              "Thief 2 folder is set to German): the program asks which to install", [
        ("miss22.mis", mission_file(2, 22, 5)),
        ("strings/titles.str", crlf(['title_22: "The Raven\'s Ledger"'])),
        ("intrface/english/miss22/goals.str", goals(["Copy the raven's ledger"])),
        ("intrface/french/miss22/goals.str", goals(["Copier le registre du corbeau"])),
        ("books/english/raven01.str", book(["Entries in black ink."])),
        ("books/french/raven01.str", book(["Des entr\u00e9es \u00e0 l'encre noire."])),
        ("RavensLedger.rtf", rtf("The Raven's Ledger", [
            "Available in English and French. Pick the language when you install it."])),
    ], []))

    m.append(("QuietHarbour", "Thief 2; English language folders only (the game is German): "
              "the English files are installed to the language-neutral place; mp3 sounds", [
        ("miss23.mis", mission_file(2, 23, 6)),
        ("strings/titles.str", crlf(['title_23: "Quiet Harbour"'])),
        ("intrface/english/miss23/goals.str", goals(["Reach the lighthouse unseen"])),
        ("strings/english/objnames.str", crlf(['objname_1: "Harbour key"'])),
        ("snd/harbour/gulls.mp3", sounds.mp3(880)),
        ("snd/harbour/bell.mp3", sounds.mp3(440)),
        ("QuietHarbour.txt", "Quiet Harbour\r\nEnglish only. Two mp3 sounds, converted to wav "
                             "on installation.\r\n"),
    ], ["snd", "snd/harbour"]))

    m.append(("ClocktowerHeist", "Thief 2; a two-mission campaign with its own mission flag "
              "file (strings\\missflag.str); the later mission file gives the number", [
        ("miss20.mis", mission_file(2, 20, 7)),
        ("miss21.mis", mission_file(2, 21, 8)),
        ("strings/missflag.str", crlf(['miss_%d: "skip"' % k for k in range(1, 20)] +
                                      ['miss_20: "no_briefing, no_loadout"',
                                       'miss_21: "no_briefing, no_loadout, end"'])),
        ("strings/titles.str", crlf(['title_20: "Clocktower Heist: the Climb"',
                                     'title_21: "Clocktower Heist"'])),
        ("intrface/miss20/goals.str", goals(["Climb the clocktower"])),
        ("intrface/miss21/goals.str", goals(["Stop the clock at midnight"])),
        ("ClocktowerHeist.rtf", rtf("Clocktower Heist", [
            "A campaign of two missions. It brings its own mission flag file."])),
    ], []))

    m.append(("GlassGarden", "Thief 1; brings its own dark.gam and intrface\\goals.str, "
              "which replace game files: installation backs them up first; notes in "
              ".txt and .rtf named like the archive (the rich text wins)", [
        ("miss19.mis", mission_file(1, 19, 9)),
        ("strings/titles.str", crlf(['title_19: "The Glass Garden"'])),
        ("dark.gam", blob(b"GAMSYS", 61, 2500)),
        ("intrface/goals.str", goals(["Break into the glasshouse", "Take the silver orchid"])),
        ("intrface/page001.pcx", pcx(62)),
        ("intrface/page001ra.bin", blob(b"RA", 63, 300)),
        ("GlassGarden.txt", "Plain notes (the rich-text notes are shown instead).\r\n"),
        ("GlassGarden.rtf", rtf("The Glass Garden", [
            "This mission replaces the game's dark.gam and goals: both go into the backup "
            "archive of the Thief 1 folder and come back when another mission is installed."])),
    ], []))

    m.append(("BareBones", "Thief 2; only a mission file: no title, no notes, no goals "
              "(a remark says so)", [
        ("miss24.mis", mission_file(2, 24, 10)),
    ], []))

    m.append(("FoggyMarsh", "Thief 1 without map pages (a remark says so); notes only as "
              "rich text not named like the archive", [
        ("miss18.mis", mission_file(1, 18, 11)),
        ("strings/titles.str", crlf(['title_18: "Foggy Marsh"'])),
        ("intrface/miss18/goals.str", goals(["Cross the marsh", "Find the hermit's lamp"])),
        ("docs/marsh.rtf", rtf("Foggy Marsh", ["No map: the fog is thick tonight."])),
    ], []))

    m.append(("Downpour", "Thief 2; member names in upper case, as old archives have them", [
        ("MISS25.MIS", mission_file(2, 25, 12)),
        ("STRINGS/TITLES.STR", crlf(['title_25: "Downpour"'])),
        ("INTRFACE/MISS25/GOALS.STR", goals(["Stay dry", "Steal the umbrella of Lord Rainer"])),
        ("INTRFACE/MISS25/PAGE001.PCX", pcx(71)),
        ("SND/RAIN.WAV", sounds.wav(120)),
        ("DOWNPOUR.RTF", rtf("Downpour", ["Rain all night. Member names in capitals."])),
    ], []))

    m.append(("[T2] Die Gruft", "Thief 2; a name with blanks and brackets; a title in the "
              "DOS code page (\u00f6 as byte 0x94); German language folders that match the "
              "German Thief 2 folder", [
        ("miss26.mis", mission_file(2, 26, 13)),
        ("strings/titles.str", b'title_26: "Die Gruft von Sch\x94nau"\r\n'),
        ("intrface/german/miss26/goals.str", goals(["Finde den Schl\u00fcssel der Gruft"])),
        ("intrface/german/miss26/page001.pcx", pcx(81)),
        ("[T2] Die Gruft.txt", "Die Gruft von Sch\u00f6nau\r\n\r\nEine deutsche Mission "
                               "f\u00fcr Thief 2. Notizen in UTF-8.\r\n"),
    ], []))

    return m


def make_damaged(path):
    """A download that broke off: the archive's end, with its member directory, is missing."""
    make_zip(path, [("miss27.mis", mission_file(2, 27, 14)),
                    ("strings/titles.str", crlf(['title_27: "Broken Download"'])),
                    ("BrokenDownload.txt", "This archive was cut off in the middle.\r\n")])
    size = os.path.getsize(path)
    with open(path, "r+b") as f:
        f.truncate(size * 3 // 5)


# --------------------------------------------------------------------------- games

def make_game(folder, game, standin):
    os.makedirs(folder)
    d = folder + "/"
    exe = "thief.exe" if game == 1 else "thief2.exe"
    copy_executable(standin, d + exe)
    copy_executable(standin, d + "dromEd.exe")
    language = "english" if game == 1 else "german"
    write(d + "install.cfg", crlf([
        "; Thief %d installation settings (demo sandbox)" % game,
        "language %s" % language,
        "resname_base %s+%scrfs" % (d, d),
        "install_path %s" % d,
        "movie_path %smovies" % d,
        "sfx_vol -1",
    ]))
    write(d + "dromed.cfg", crlf(["; DromEd settings (demo sandbox)", "edit_screen_depth 16"]))
    write(d + "dark.gam", blob(b"GAMSYS-ORIGINAL", 100 + game, 3000))
    # Thief 2 has its interface folder in capitals, as some real installations do.
    intrface = "intrface" if game == 1 else "INTRFACE"
    write(d + intrface + "/goals.str", goals(["(the game's own goals file)"]))
    # The original campaign's flags and missions, which a fan mission must not cost.
    write(d + "strings/missflag.str", crlf(['miss_1: "no_briefing"', 'miss_2: ""',
                                          'miss_3: "end"']))
    write(d + "strings/titles.str", crlf(['title_1: "Original mission 1"',
                                          'title_2: "Original mission 2"']))
    for n in (1, 2):
        write(d + "miss%d.mis" % n, mission_file(game, n, 200 + 10 * game + n))
    for i, crf in enumerate(("fam.crf", "obj.crf", "snd.crf", "intrface.crf")):
        write(d + crf, blob(b"PK-CRF-DEMO", 400 + 10 * game + i, 2000))
    if game == 1:
        write(d + "convict.osm", blob(b"MZ-OSM", 301, 1500))
    write(d + "SAVES/game0000.sav", b"DEMO SAVE of the original Thief %d campaign\r\n" % game)
    return d


def make_allsaves(thief1_dir):
    """Saves from an earlier play of Stillwater, which installation restores."""
    path = os.path.join(thief1_dir, "allsaves", "Stillwater_saves.zip")
    os.makedirs(os.path.dirname(path))
    make_zip(path, [("game0002.sav", b"DEMO SAVE of Stillwater, before the mill\r\n"),
                    ("game0003.sav", b"DEMO SAVE of Stillwater, at the strongbox\r\n")])


# --------------------------------------------------------------------------- sandbox

def prepare(path):
    if path is None:
        return os.path.realpath(tempfile.mkdtemp(prefix="mossbarrow-demo-"))
    path = os.path.realpath(path)
    if os.path.lexists(path):
        if not os.path.isdir(path):
            raise SandboxError("%s exists and is not a folder" % path)
        entries = os.listdir(path)
        if entries:
            if MARKER not in entries:
                raise SandboxError("%s is not empty and is no demo sandbox: refusing to "
                                   "touch it" % path)
            for name in entries:
                p = os.path.join(path, name)
                if os.path.isdir(p) and not os.path.islink(p):
                    shutil.rmtree(p)
                else:
                    os.remove(p)
    else:
        os.makedirs(path)
    return path


def install_program(build, program_dir):
    bin_dir = os.path.join(build, "bin")
    os.makedirs(program_dir)
    for name in PROGRAM_FILES:
        src = os.path.join(bin_dir, name)
        if not os.path.isfile(src):
            raise SandboxError("%s is missing: build the program first "
                               "(cmake --build %s)" % (src, build))
    for name in PROGRAM_FILES + OPTIONAL_PROGRAM_FILES:
        src = os.path.join(bin_dir, name)
        if os.path.isfile(src):
            if os.access(src, os.X_OK) and name != "Mslanguage.dat":
                copy_executable(src, os.path.join(program_dir, name))
            else:
                shutil.copyfile(src, os.path.join(program_dir, name))


def write_settings(program_dir, thief1, thief2, mission_dir, last_selection, geometry):
    lines = ["[options]",
             "thief1dir=" + thief1,
             "thief2dir=" + thief2,
             "compression level=5",
             "language=1"]
    if last_selection:
        lines.append("last selection=" + last_selection)
    lines += ["", "[mission directories]", mission_dir + "=1"]
    if geometry:
        left, top, width, height = geometry
        lines += ["", "[window]", "top=%d" % top, "left=%d" % left,
                  "height=%d" % height, "width=%d" % width]
    write(os.path.join(program_dir, "MSBSetting.ini"), "\n".join(lines) + "\n")


def write_readme(sandbox, table, damaged):
    lines = ["Mossbarrow demo sandbox", "=======================", "",
             "A throw-away folder: delete it when you are done.", "",
             "program/    the program, its language file, decoder module and settings",
             "Thief/      a Thief 1 folder (game language English); thief.exe and",
             "            dromEd.exe are a stand-in that shows the installed mission",
             "Thief2/     a Thief 2 folder (game language German)",
             "missions/   the mission archives:", ""]
    for name, what in table:
        lines.append("  %s.zip" % name)
        lines.append(textwrap.fill(what, 88, initial_indent="      ", subsequent_indent="      "))
    if damaged:
        lines.append("  BrokenDownload.zip")
        lines.append("      a download cut off in the middle: it is not a readable archive")
    lines.append("  Wallpapers.zip")
    lines.append("      a zip archive without a mission: not listed")
    lines += ["", "Things to try:",
              "- Select the missions one after the other and compare what the info panel shows.",
              "- Play: the stand-in game shows which mission the game folder now holds and",
              "  which mission file the game would load. Install another mission and look",
              "  into the game folder: mossbarrow_backup.zip, allsaves/, Mossbarrow.Current.",
              "- Install the Original row: the game folder is as it was before.",
              "- Setup, then OK: Mossbarrow offers to move the Thief 1 *.crf files into crfs/.",
              "- RavensLedger asks for a language; QuietHarbour and BlackwaterVault bring mp3",
              "  sounds, which are installed as wav files."]
    write(os.path.join(sandbox, "README.txt"), "\n".join(lines) + "\n")


def build(args):
    build_dir = os.path.realpath(args.build_dir)
    standin = args.standin or os.path.join(build_dir, "tools", "mb_standin")
    if not os.path.isfile(standin):
        raise SandboxError("%s is missing: build the target mb_standin first" % standin)

    sandbox = prepare(args.sandbox)
    write(os.path.join(sandbox, MARKER), "A Mossbarrow demo sandbox; safe to delete.\n")
    work = os.path.join(sandbox, ".work")
    os.makedirs(work)
    sounds = Sounds(work)

    note("Program files ...")
    program_dir = os.path.join(sandbox, "program")
    install_program(build_dir, program_dir)

    note("Game folders ...")
    thief1 = make_game(os.path.join(sandbox, "Thief"), 1, standin)
    thief2 = make_game(os.path.join(sandbox, "Thief2"), 2, standin)
    make_allsaves(thief1)

    note("Missions ...")
    mission_dir = os.path.join(sandbox, "missions") + "/"
    os.makedirs(mission_dir)
    table = []
    for name, what, members, folders in missions(sounds):
        make_zip(mission_dir + name + ".zip", members, folders)
        table.append((name, what))
    if not args.no_damaged:
        make_damaged(mission_dir + "BrokenDownload.zip")
    write(mission_dir + "LanternHill.zipSAVES/game0001.sav",
          b"DEMO SAVE of Lantern Hill, kept beside the archive by an older tool\r\n")
    # A zip archive that holds no mission: the list leaves it out.
    with zipfile.ZipFile(mission_dir + "Wallpapers.zip", "w") as z:
        z.writestr(zipfile.ZipInfo("wallpaper1.pcx", ZIP_DATE), pcx(91))

    write_settings(program_dir, thief1, thief2, mission_dir, args.last_selection, args.geometry)
    write_readme(sandbox, table, not args.no_damaged)
    shutil.rmtree(work)
    return sandbox


def geometry(text):
    parts = text.split(",")
    if len(parts) != 4:
        raise argparse.ArgumentTypeError("LEFT,TOP,WIDTH,HEIGHT expected")
    try:
        return tuple(int(p) for p in parts)
    except ValueError:
        raise argparse.ArgumentTypeError("LEFT,TOP,WIDTH,HEIGHT expected")


def main():
    p = argparse.ArgumentParser(description="Builds a Mossbarrow demo sandbox.")
    p.add_argument("--build-dir", required=True, help="the build folder (holds bin/)")
    p.add_argument("--sandbox", help="folder to build in (default: a new temporary folder)")
    p.add_argument("--standin", help="the stand-in game program (default: BUILD/tools/mb_standin)")
    p.add_argument("--last-selection", help="mission name selected at start")
    p.add_argument("--window-geometry", dest="geometry", type=geometry,
                   help="LEFT,TOP,WIDTH,HEIGHT of the main window instead of maximized")
    p.add_argument("--no-damaged", action="store_true",
                   help="leave out the damaged archive (whose message box would cover a screenshot)")
    args = p.parse_args()
    try:
        sandbox = build(args)
    except (SandboxError, OSError, subprocess.CalledProcessError) as e:
        print("make_sandbox: %s" % e, file=sys.stderr)
        return 1
    print(sandbox)
    return 0


if __name__ == "__main__":
    sys.exit(main())
