#!/usr/bin/env python3
"""Lists the names that two files of one generated library unit both define
at file scope (functions, constants, types, enumerators, macros), and the
names a file defines or calls that a namespace opened at file scope by an
earlier file of its unit (`using namespace`) also declares.

A library's files are compiled together in units (EV_LIB_BATCH, or across
folders with PACK), so two file-local helpers of one name either fail to
compile or, worse, one file's call quietly picks the other file's overload;
and a using-directive reaches every file after it in the unit, so a call of
a later file may pick the opened namespace's overload instead of the one it
picks alone. The look is textual and errs on the side of reporting; a
reported name is renamed, or the file that opens the namespace moves later.
scripts/check_unit_calls.py proves the units compile each file's calls as
they are compiled alone, but takes a while.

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
ALIAS = re.compile(r'^(?:typedef\s[^;(]*?\b([A-Za-z_]\w*)\s*;|using\s+([A-Za-z_]\w*)\s*=)')
ATTRIBUTE = re.compile(r'__attribute__\s*\(\(.*?\)\)\s*')
ENUM = re.compile(r'(?:^|\n)\s*enum\s*(?:[A-Za-z_]\w*\s*)?(?::\s*\w+\s*)?\{([^}]*)\}')
KEYWORDS = {'if', 'for', 'while', 'switch', 'return', 'operator'}
# Public functions whose overloads live in different files of one folder.
PUBLIC_OVERLOADS = {'EvImageCodec_ReadJpeg', 'EvImageCodec_WriteJpeg'}


def names(path):
    return names_in(open(path, errors='replace').read())


def names_in(text):
    found = set()
    for line in text.split('\n'):
        line = ATTRIBUTE.sub('', line)
        m = ALIAS.match(line)
        if m:
            found.add(m.group(1) or m.group(2))
        for pattern in (TYPE, MACRO):
            m = pattern.match(line)
            if m:
                found.add(m.group(1))
        head = re.split(r'[(=]', line)[0].split()  # an initialiser may name members
        if head and '::' in head[-1]:
            continue  # a member's definition (a qualified return type is no sign of one)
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


USING = re.compile(r'^using namespace ([A-Za-z_]\w*);', re.M)
USING_DECLARATION = re.compile(r'^using ([A-Za-z_][\w:]*)::([A-Za-z_]\w*);', re.M)
CALL = re.compile(r'(?<![\w.>:~])([A-Za-z_]\w*)\s*\(')


def namespace_blocks(text, namespace):
    """The text of each top-level `namespace <namespace> {` block of <text>."""
    for m in re.finditer(r'^namespace ' + namespace + r'\s*\{', text, re.M):
        depth, i = 1, m.end()
        while depth and i < len(text):
            depth += {'{': 1, '}': -1}.get(text[i], 0)
            i += 1
        yield text[m.end():i]


def header_names(namespace, cache={}):
    """The names the project's headers declare in <namespace>."""
    if namespace not in cache:
        found = set()
        for top in ('sdk', 'platform', 'shared', 'game_client'):
            for path in glob.glob(os.path.join(ROOT, top, '**', '*.h'), recursive=True):
                for block in namespace_blocks(open(path, errors='replace').read(), namespace):
                    found |= names_in(block)
        cache[namespace] = found
    return cache[namespace]


def global_aliases(namespace, cache={}):
    """The names the project's headers bring into <namespace> from the global
    namespace (`using ::name;`): the same functions as the global ones."""
    if namespace not in cache:
        found = set()
        for top in ('sdk', 'platform', 'shared', 'game_client'):
            for path in glob.glob(os.path.join(ROOT, top, '**', '*.h'), recursive=True):
                for block in namespace_blocks(open(path, errors='replace').read(), namespace):
                    found |= set(re.findall(r'^\s*using ::([A-Za-z_]\w*);', block, re.M))
        cache[namespace] = found
    return cache[namespace]


def opened_names(files):
    """For each file of a unit, the names it defines or calls that a
    namespace opened by an earlier file's file-scope using-directive also
    declares (in a header, or in an earlier file of the unit). A file that
    opens the namespace itself, or defines in it, saw those names alone too."""
    opened = {}
    earlier = []
    for f in files:
        path = os.path.join(ROOT, f)
        text = open(path, errors='replace').read() if os.path.exists(path) else ''
        own = set(USING.findall(text))
        declarations = set(USING_DECLARATION.findall(text))
        for namespace, opener in opened.items():
            if namespace in own or namespace in declarations:
                continue
            if isinstance(namespace, tuple):
                # A using-declaration brings one name to file scope; a file
                # that declares the name so itself fails loudly if the two differ.
                if namespace[1] in {d[1] for d in declarations} or namespace[1] in global_aliases(namespace[0]):
                    continue
                for name in {namespace[1]} & (names_in(text) | set(CALL.findall(text))):
                    yield f, name, namespace[0], opener
                continue
            if re.search(r'^namespace ' + namespace + r'\s*\{', text, re.M):
                continue
            declared = set(header_names(namespace))
            for before in earlier:
                for block in namespace_blocks(before, namespace):
                    declared |= names_in(block)
            clash = declared & (names_in(text) | set(CALL.findall(text)))
            for name in sorted(clash - KEYWORDS):
                yield f, name, namespace, opener
        for namespace in own | declarations:
            opened.setdefault(namespace, f)
        earlier.append(text)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'build')
    clashes = 0
    ninja = os.path.join(build, 'build.ninja')
    listed = open(ninja).read() if os.path.exists(ninja) else None
    for unit in sorted(glob.glob(os.path.join(build, '**', 'batch', '*.cpp'), recursive=True)):
        if os.path.basename(unit).startswith('test_'):
            continue  # test files keep their helpers in namespaces of their own
        if listed is not None and os.path.basename(unit) not in listed:
            continue  # left behind when its library's units were cut anew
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
        for f, name, namespace, opener in opened_names(files):
            print(f'{os.path.basename(unit)}: {name}: {os.path.basename(f)} meets {namespace}::{name}, '
                  f'opened by {os.path.basename(opener)}')
            clashes += 1
    return 1 if clashes else 0


if __name__ == '__main__':
    sys.exit(main())
