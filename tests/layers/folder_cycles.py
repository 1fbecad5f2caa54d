#!/usr/bin/env python3
"""Fails when two top folders of the source tree include each other.

Every #include "folder/..." line of a .h or .cpp file is an edge from the
file's top folder to the folder it names. The folders form layers, so no two
may reach each other directly; each pair that does is printed with one
include line of each direction. Build trees (folders holding CMakeCache.txt)
are skipped.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]+"')


def top_folders(root):
    for name in sorted(os.listdir(root)):
        path = os.path.join(root, name)
        if (os.path.isdir(path) and not name.startswith('.')
                and not os.path.exists(os.path.join(path, 'CMakeCache.txt'))):
            yield name


def edges(root):
    tops = set(top_folders(root))
    found = {}
    for top in sorted(tops):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = sorted(d for d in dirs
                             if not os.path.exists(os.path.join(folder, d, 'CMakeCache.txt')))
            for name in sorted(files):
                if not name.endswith(('.h', '.cpp')):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding='utf-8', errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if m and m.group(1) in tops and m.group(1) != top:
                            where = '%s:%d: %s' % (os.path.relpath(path, root), number,
                                                   line.strip())
                            found.setdefault((top, m.group(1)), where)
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else '.'
    found = edges(root)
    pairs = sorted((a, b) for (a, b) in found if a < b and (b, a) in found)
    for a, b in pairs:
        print('%s and %s include each other:\n  %s\n  %s' % (a, b, found[(a, b)], found[(b, a)]))
    if pairs:
        return 1
    print('%d folder edges, none both ways' % len(found))
    return 0


if __name__ == '__main__':
    sys.exit(main())
