#!/usr/bin/env python3
"""Fails when a source file includes a header of a library its own library does not
build on. Usage: check_layering.py <layering map> <src folder>.

The map has one line per library, "folder: dependency folders ...", written by the
build from the DEPS of each library; a library may include its own folder and every
folder its dependencies reach. Relative includes ("../") are refused outright."""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def read_map(path):
    direct = {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            if ':' not in line:
                continue
            folder, deps = line.split(':', 1)
            direct[folder.strip()] = deps.split()
    return direct


def reach(direct, folder, seen=None):
    seen = set() if seen is None else seen
    for dep in direct.get(folder, []):
        if dep not in seen:
            seen.add(dep)
            reach(direct, dep, seen)
    return seen


def main():
    direct = read_map(sys.argv[1])
    src = sys.argv[2]
    errors = []
    for folder in sorted(direct):
        allowed = reach(direct, folder) | {folder}
        path = os.path.join(src, folder)
        for name in sorted(os.listdir(path)):
            if not name.endswith(('.h', '.cpp')):
                continue
            with open(os.path.join(path, name), encoding='utf-8') as f:
                text = f.read()
            for included in INCLUDE.findall(text):
                where = f'src/{folder}/{name}: "{included}"'
                if '..' in included.split('/'):
                    errors.append(f'{where}: relative include')
                elif os.path.dirname(included) not in allowed:
                    errors.append(f'{where}: {folder} does not build on {os.path.dirname(included) or "(no folder)"}')
    for error in errors:
        print(error)
    if errors:
        print(f'{len(errors)} include(s) cross the layers; declare the dependency or move the code.')
        return 1
    print(f'{len(direct)} libraries, every include within its layers.')
    return 0


if __name__ == '__main__':
    sys.exit(main())
