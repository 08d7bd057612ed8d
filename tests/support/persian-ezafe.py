#!/usr/bin/env python3
"""Checks that the app writes the ezafe after a silent heh one way only.

  persian-ezafe.py ROOT    list every text under ROOT's src, resources, tools and bench
                           that writes it with a hamza above (U+0654), as in «نسخهٔ»

Every text the app shows writes it as heh, zero-width non-joiner, yeh («نسخه‌ی»); a hamza form
beside it reads as a different spelling of the same word. Exits 1 when one is found.
"""
import os, sys

HAMZA_AFTER_HEH = '\u0647\u0654'
FOLDERS = ('src', 'resources', 'tools', 'bench')
ENDINGS = ('.cpp', '.h', '.qml', '.js', '.xml', '.in', '.desktop', '.txt', '.json')
# What the stand-in serves is the service's data, not the app's text.
SKIPPED = (os.path.join('tools', 'standin', 'fixtures'),)


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = sys.argv[1]
    found = 0
    for folder in FOLDERS:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            relative = os.path.relpath(dirpath, root)
            if relative.startswith(SKIPPED):
                continue
            for name in sorted(files):
                if not name.endswith(ENDINGS):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding='utf-8', errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        if HAMZA_AFTER_HEH in line:
                            found += 1
                            print('%s:%d: %s' % (os.path.relpath(path, root), number, line.strip()))
    if found:
        print('%d text(s) write the ezafe with a hamza; write heh, ZWNJ, yeh instead' % found)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
