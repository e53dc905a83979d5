#!/usr/bin/env python3
"""Lays a folder of a machine profile into a Wine prefix.

    scripts/lay-profile-tree.py PROFILE FOLDER TARGET

FOLDER is relative to the profile (drives/C, temp). Each name joins an
existing one of any letter case (Wine's "users" takes the profile's
"Users"); files already there (Wine's own) are left alone. The files and
folders laid take the dates the profile's [FileDates] gives them, as the
simulated machine reports them: "dd.mm.yyyy hh:mm:ss" (or "dd.mm.yyyy") in
the machine's local time ([Machine] TimeZone, minutes east of UTC, else the
host's zone), the longest profile path that holds a file first, Default for
the rest; without a date a file keeps its own time.
"""
import calendar
import os
import re
import shutil
import sys
import time


def read_ini(path):
    """The sections of machine.ini: {folded section: [(key, value), ...]}."""
    sections, current = {}, None
    with open(path, encoding="utf-8-sig") as f:
        for line in f:
            t = line.strip()
            if not t or t[0] in ";#":
                continue
            if t.startswith("[") and t.endswith("]"):
                current = sections.setdefault(t[1:-1].strip().casefold(), [])
            elif "=" in t and current is not None:
                key, value = (s.strip() for s in t.split("=", 1))
                if len(value) >= 2 and value[0] in "\"'" and value[-1] == value[0]:
                    value = value[1:-1]
                current.append((key, value))
    return sections


def parse_date(text, offset_minutes):
    m = re.fullmatch(r"(\d\d)\.(\d\d)\.(\d{4})(?: (\d\d):(\d\d):(\d\d))?", text)
    if not m:
        sys.exit(f"lay-profile-tree: [FileDates] {text} is not a date dd.mm.yyyy hh:mm:ss")
    day, month, year = int(m[1]), int(m[2]), int(m[3])
    hms = [int(m[i]) if m[i] else 0 for i in (4, 5, 6)]
    local = (year, month, day, *hms)
    if offset_minutes is None:
        return time.mktime((*local, 0, 0, -1))
    return calendar.timegm((*local, 0, 0, 0)) - offset_minutes * 60


def components(relative):
    return [c.casefold() for c in re.split(r"[\\/]+", relative) if c]


class Dates:
    def __init__(self, profile):
        ini = read_ini(os.path.join(profile, "machine.ini"))
        zone = dict((k.casefold(), v) for k, v in ini.get("machine", [])).get("timezone", "")
        offset = int(zone) if zone else None
        self.default, self.rules = None, []
        for key, value in ini.get("filedates", []):
            when = parse_date(value, offset)
            if key.casefold() == "default":
                self.default = when
            else:
                self.rules.append((components(key), when))
        self.rules.sort(key=lambda r: -len(r[0]))

    def of(self, relative):
        parts = components(relative)
        for rule, when in self.rules:
            if parts[: len(rule)] == rule:
                return when
        return self.default


def lay(src, dst, relative, dates):
    os.makedirs(dst, exist_ok=True)
    existing = {name.casefold(): name for name in os.listdir(dst)}
    for name in os.listdir(src):
        source = os.path.join(src, name)
        target = os.path.join(dst, existing.get(name.casefold(), name))
        rel = relative + "/" + name
        if os.path.isdir(source):
            lay(source, target, rel, dates)
        elif not os.path.exists(target):
            shutil.copy2(source, target)
            when = dates.of(rel)
            if when is not None:
                os.utime(target, (when, when))
    # Last, after the folder's entries changed its time.
    when = dates.of(relative)
    if when is not None:
        os.utime(dst, (when, when))
    else:
        shutil.copystat(src, dst)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    profile, folder, target = sys.argv[1:]
    lay(os.path.join(profile, folder), target, folder, Dates(profile))


main()
