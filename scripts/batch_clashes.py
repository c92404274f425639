#!/usr/bin/env python3
"""Lists the names that two files of one generated library unit both define
at file scope (functions, constants, types, enumerators, macros).

A library folder's files are compiled together in units (EV_LIB_BATCH), so
two file-local helpers of one name either fail to compile or, worse, one
file's call quietly picks the other file's overload. The look is textual and
errs on the side of reporting.

  scripts/batch_clashes.py [BUILD_DIR]      (default: build)

Exits 1 when it finds any.
"""
import collections
import glob
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FUNC = re.compile(r'^(?:static |inline |constexpr |template <[^>]*> )*[A-Za-z_][\w:<>,\*& ]*?[ \*&]'
                  r'([A-Za-z_]\w*)\s*\((?!.*;\s*$)')
CONST = re.compile(r'^(?:static |inline )*(?:const |constexpr )+[\w:<>,\*& ]*?[ \*&]([A-Za-z_]\w*)'
                   r'\s*(?:\[[^\]]*\])*\s*(?:=|\{|;)')
STATIC = re.compile(r'^static [\w:<>,\*& ]*?[ \*&]([A-Za-z_]\w*)\s*(?:\[[^\]]*\])*\s*(?:=|\{|;)')
TYPE = re.compile(r'^(?:struct|class|union|enum(?: class)?)\s+([A-Za-z_]\w*)\s*(?:[:{]|final)')
MACRO = re.compile(r'^#\s*define\s+([A-Za-z_]\w*)')
ENUM = re.compile(r'(?:^|\n)\s*enum\s*(?:[A-Za-z_]\w*\s*)?(?::\s*\w+\s*)?\{([^}]*)\}')
KEYWORDS = {'if', 'for', 'while', 'switch', 'return', 'operator'}
# Public functions whose overloads live in different files of one folder.
PUBLIC_OVERLOADS = {'EvImageCodec_ReadJpeg', 'EvImageCodec_WriteJpeg'}


def names(path):
    found = set()
    text = open(path, errors='replace').read()
    for line in text.split('\n'):
        for pattern in (TYPE, MACRO):
            m = pattern.match(line)
            if m:
                found.add(m.group(1))
        if '::' in line.split('(')[0]:
            continue  # a member's definition
        for pattern in (FUNC, CONST, STATIC):
            m = pattern.match(line)
            if m:
                found.add(m.group(1))
    for m in ENUM.finditer(text):
        for part in m.group(1).split(','):
            name = re.sub(r'//.*', '', part).split('=')[0].strip()
            if re.match(r'^[A-Za-z_]\w*$', name):
                found.add(name)
    return found - KEYWORDS


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'build')
    clashes = 0
    for unit in sorted(glob.glob(os.path.join(build, '**', 'batch', '*.cpp'), recursive=True)):
        if os.path.basename(unit).startswith('test_'):
            continue  # test files keep their helpers in namespaces of their own
        files = re.findall(r'#include "(.*)"', open(unit).read())
        seen = collections.defaultdict(list)
        for f in files:
            path = os.path.join(ROOT, f)
            if os.path.exists(path):
                for name in names(path):
                    seen[name].append(os.path.basename(f))
        twice = {n: fs for n, fs in seen.items() if len(fs) > 1 and n not in PUBLIC_OVERLOADS}
        for name, fs in sorted(twice.items()):
            print(f'{os.path.basename(unit)}: {name}: {" ".join(fs)}')
        clashes += len(twice)
    return 1 if clashes else 0


if __name__ == '__main__':
    sys.exit(main())
