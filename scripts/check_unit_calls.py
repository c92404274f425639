#!/usr/bin/env python3
"""Proves that every library source compiles to the same code in its
generated unit as on its own.

A library's sources are compiled several to one unit (the build's batch/
folders), so whatever one file declares at file scope - a helper, an
overload, a `using namespace` - is seen by the files after it, and a call
may then pick another function than it does when the file is compiled
alone, silently. This compiles each unit and each of its files alone with
the flags of compile_commands.json, but at -O0 with inlining off (every
call stays a call) to assembly, and compares them function by function
(by mangled name; the anonymous namespace reads the same in both):

  - every function a file defines alone must be in the unit, and every
    function the unit attributes to the file must be there alone;
  - the functions it calls must be the same, in the same order (each
    counted once, so that a clean-up path the unit adds or drops is no
    difference);
  - the rest of its code must refer to the same data, constants and
    immediate values (in any order: a unit that sees a callee cannot throw
    may lay out the clean-up blocks otherwise), which also catches a
    constant worked out through another overload;
  - the file's part of the static set-up must make the same calls.

Functions of headers that the file's own compile emits are compared too:
their code may depend on what the unit declared before them.

  scripts/check_unit_calls.py [BUILD_DIR] [-j N] [--units REGEX] [--diff] [--work DIR]

Test programs' units are left out (their files keep their helpers in
namespaces of their own). The compiled assembly is kept under
BUILD_DIR/unit_calls and reused while the source and everything it read
are older, so a second run after a change compiles only what the change
touched. Cold it compiles each library file once alone (about 5 CPU-seconds
each) and each unit once (about 10): the two game libraries alone are about
2,500 CPU-seconds (some 20 minutes at -j2 on an idle machine), the whole
tree about 4,300 (35 minutes); choose units with --units.

Exits 1 when it finds a difference, 2 when a compile fails.
"""
import argparse
import collections
import concurrent.futures
import difflib
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Flags of the real build that change nothing about which function a call
# names but would make the code harder to compare (or take longer).
DROP_FLAGS = re.compile(r'^(-O.*|-g.*|-flto.*|-fprofile.*|-MD|-MMD|-c|-W.*|-fsanitize.*|'
                        r'-fno-sanitize.*|-fcallgraph-info.*|-ffunction-sections|-fdata-sections)$')
DROP_WITH_ARG = {'-o', '-MF', '-MT', '-MQ'}
# The compile time in __TIME__ and __DATE__ would differ between the two compiles.
OUR_FLAGS = ['-O0', '-fno-inline', '-g1', '-w', '-S', '-Wno-builtin-macro-redefined',
             '-D__TIME__="00:00:00"', '-D__DATE__="Jan  1 2000"', '-D__TIMESTAMP__="Sat Jan  1 00:00:00 2000"']

STATIC_INIT = re.compile(r'__static_initialization_and_destruction|^_GLOBAL__sub_I_')
LOCAL_LABEL = re.compile(r'\.L[A-Za-z_]*\d+')
DATA = re.compile(r'^\.(byte|value|short|word|long|quad|[248]byte|string|ascii|asciz|zero|float|double)\b')
# An unnamed type is numbered through the whole compile; in a mangled name
# the number's length also shows in the length before it.
ANON_TYPE = re.compile(r'\d*\._anon_\d+')
UNWIND = {'_Unwind_Resume', '__cxa_end_cleanup', '__cxa_call_unexpected', '_ZSt9terminatev'}
# Callees that a clean-up path alone may call: freeing what a throwing
# constructor left, ending destructors, a static's guard given back. Whether
# such a path exists follows from what the compile knows of its callees
# (see layout_free), and no declaration a unit adds can change which of
# them a call names, so they are left out of the calls compared.
CLEANUP = re.compile(r'^(_Zd[la]Pv\w*|__cxa_guard_abort|__cxa_free_exception|_Z\w*D[012]Ev)$')
OPERAND = re.compile(r'\$-?[\w.]+|<[^>]*>|(?<![\w.%$])[A-Za-z_.][\w.$@]*')
SYMBOL = re.compile(r'(?<![\w.$])([A-Za-z_][\w.$]*)')
REGISTERS = re.compile(r'^(r[a-z0-9]+|e[a-z]+|[a-d][xlh]|[sd]il?|[sb]pl?|[xyz]mm\d+|st|rip|'
                       r'[cdefgs]s|PLT|GOTPCREL|GOT|TPOFF|tpoff|gotpcrel|plt)$')


def compiler_args(entry):
    """The compile command of a compile_commands.json entry, as a list
    without the compiler launcher, the output and the source."""
    if 'arguments' in entry:
        args = list(entry['arguments'])
    else:
        args = shlex.split(entry['command'])
    if args and os.path.basename(args[0]) == 'env':
        args = args[1:]
        while args and re.match(r'^[A-Za-z_]\w*=', args[0]):
            args = args[1:]
    while args and os.path.basename(args[0]) in ('ccache', 'sccache', 'distcc'):
        args = args[1:]
    out = [args[0]]
    skip = False
    src = os.path.normpath(os.path.join(entry['directory'], entry['file']))
    for a in args[1:]:
        if skip:
            skip = False
            continue
        if a in DROP_WITH_ARG:
            skip = True
            continue
        if DROP_FLAGS.match(a):
            continue
        if os.path.normpath(os.path.join(entry['directory'], a)) == src:
            continue
        out.append(a)
    return out


def include_dirs(args, directory):
    dirs = []
    for i, a in enumerate(args):
        if a in ('-I', '-iquote', '-isystem') and i + 1 < len(args):
            dirs.append(args[i + 1])
        elif a.startswith('-I') or a.startswith('-iquote'):
            dirs.append(a[2:] if a.startswith('-I') else a[7:])
    return [os.path.normpath(os.path.join(directory, d)) for d in dirs]


def unit_files(unit, args, directory):
    """The files a generated unit includes, as absolute paths."""
    text = open(unit).read()
    found = []
    for rel in re.findall(r'^#include "(.*)"', text, re.M):
        for d in [os.path.dirname(unit)] + include_dirs(args, directory):
            path = os.path.normpath(os.path.join(d, rel))
            if os.path.exists(path):
                found.append(path)
                break
        else:
            raise SystemExit(f'{unit}: cannot find {rel}')
    return found


def up_to_date(out, dep, stamp, stamp_text, directory):
    """Whether the assembly <out> is newer than all it read and was made
    with the same command."""
    try:
        if open(stamp).read() != stamp_text:
            return False
        when = os.path.getmtime(out)
        deps = open(dep).read().replace('\\\n', ' ')
    except OSError:
        return False
    for path in deps.split(':', 1)[1].split():
        try:
            if os.path.getmtime(os.path.join(directory, path)) > when:
                return False
        except OSError:
            return False
    return True


def compile_asm(job):
    """Compiles one source to assembly (unless kept from an earlier run)
    and reads it. Returns (key, summary or None, error text)."""
    key, args, directory, src, out = job
    dep = out + '.d'
    stamp = out + '.cmd'
    cmd = args + OUR_FLAGS + ['-MD', '-MF', dep, '-o', out, src]
    stamp_text = '\n'.join(cmd)
    if not up_to_date(out, dep, stamp, stamp_text, directory):
        os.makedirs(os.path.dirname(out), exist_ok=True)
        run = subprocess.run(cmd, cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             universal_newlines=True, errors='replace')
        if run.returncode != 0:
            return key, None, run.stdout
        with open(stamp, 'w') as f:
            f.write(stamp_text)
    return key, read_asm(out, directory), ''


def read_asm(path, directory, keep=()):
    """Reads an assembly file: for each function its defining file, its
    calls and a digest of its normalised code; for the static set-up the
    calls made on behalf of each file.

    Returns {'functions': {name: (file, calls, digest, refs, has clean-up paths)},
             'rodata': the read-only objects it defines,
             'init': {file: calls}}."""
    lines = open(path, errors='replace').read().split('\n')
    files = {}
    consts = {}
    # Constants (.LC labels): their content stands for their number.
    label = None
    rodata = set()
    section = ''
    for line in lines:
        s = line.strip()
        if s.startswith('.section') or s in ('.text', '.data', '.bss'):
            section = s
        m = re.match(r'^\.type\s+([^,\s]+),\s*@object', s)
        if m and '.rodata' in section:
            rodata.add(m.group(1))
        m = re.match(r'^\.file\s+(\d+)\s+"([^"]*)"(?:\s+"([^"]*)")?', s)
        if m:
            name = m.group(3) if m.group(3) is not None else m.group(2)
            base = m.group(2) if m.group(3) is not None else directory
            files[m.group(1)] = os.path.normpath(os.path.join(directory, base, name))
            continue
        if s.endswith(':') and not s.startswith('#'):
            label = s[:-1] if s.startswith('.LC') else None
            if label:
                consts[label] = []
            continue
        if label and DATA.match(s):
            consts[label].append(s)
        elif not s.startswith(('.align', '.p2align')):
            label = None
    const_text = {k: '|'.join(v) for k, v in consts.items()}

    functions = {}
    bodies = {}
    init = collections.defaultdict(list)
    is_function = set()
    current = None
    body = []
    calls = []
    first_file = None
    loc_file = None
    for line in lines:
        s = line.strip()
        m = re.match(r'^\.type\s+([^,\s]+),\s*@function', s)
        if m:
            is_function.add(m.group(1))
            continue
        if current is None:
            if s.endswith(':') and s[:-1] in is_function:
                current = s[:-1]
                body, calls, first_file, loc_file = [], [], None, None
                lsda = False
                in_table = False
            continue
        if s.startswith('.size') and s.split()[1].rstrip(',') == current:
            text = renumber(body)
            # Each callee once, in the order first called: a clean-up path the
            # unit adds or drops (see layout_free) calls the same destructors again.
            called = tuple(dict.fromkeys(c for c in calls if c not in UNWIND and not CLEANUP.match(c)))
            current = ANON_TYPE.sub('._anon_', current)
            refs = layout_free(body)
            functions[current] = (first_file, called, hashlib.sha1(refs.encode()).hexdigest(),
                                  frozenset(refs.split('\n')), lsda)
            if current in keep:
                bodies[current] = text
            current = None
            continue
        if s.startswith('.loc'):
            loc_file = files.get(s.split()[1])
            if first_file is None:
                first_file = loc_file
            continue
        # The exception tables and the labels that bound their regions
        # follow from whether the callees may throw, which a unit may know
        # better (it sees more of them defined); the calls are compared anyway.
        if s.startswith('.section') and '.gcc_except_table' in s:
            in_table = True
            continue
        if in_table:
            if s.startswith(('.text', '.section')):
                in_table = False
            continue
        if re.match(r'^\.LEH[BE]\d+:$', s):
            continue
        if s.startswith('.cfi_lsda'):
            lsda = True
        if not s or s.startswith(('#', '.cfi', '.p2align', '.align', '.file', '.globl', '.weak', '.hidden')):
            continue
        # A call to a function of the same unit needs no PLT entry.
        s = s.replace('@PLT', '')
        s = re.sub(r'\.LC\d+', lambda c: '<' + const_text.get(c.group(0), c.group(0)) + '>', s)
        # An unnamed type is numbered through the whole compile.
        s = ANON_TYPE.sub('._anon_', s)
        body.append(s)
        m = re.match(r'^(call|jmp)\w*\s+\*?([^\s,]+)', s)
        target = None
        if m and not m.group(2).startswith('.L'):
            target = m.group(2).split('@')[0]
            calls.append(target)
        if STATIC_INIT.search(current) and loc_file:
            # The set-up of a unit is its files' set-ups one after another.
            for sym in SYMBOL.findall(s.split(None, 1)[1] if ' ' in s or '\t' in s else ''):
                if not sym.startswith('.L') and not REGISTERS.match(sym) and not STATIC_INIT.search(sym):
                    init[loc_file].append(sym)
    return {'functions': functions, 'init': dict(init), 'bodies': bodies, 'rodata': rodata}


def layout_free(body):
    """What a function's instructions refer to - data, constants, immediate
    values and functions whose address is taken - apart from their order and
    number: where the unit knows more or less about whether a callee can
    throw, the clean-up blocks and landing pads come and go or are laid out
    otherwise."""
    refs = []
    for s in body:
        if s.endswith(':') or s.startswith('.') or not re.search(r'\s', s):
            continue
        if s.startswith('call'):
            continue  # the calls are compared on their own
        operands = s.split(None, 1)[1]
        if operands.endswith('%rsp'):
            continue  # the frame's size: a unit may know its callees need less alignment
        for ref in OPERAND.findall(operands):
            if not ref.startswith('.L') and not REGISTERS.match(ref):
                # A function of the same unit is addressed directly, not through the GOT.
                refs.append(ref.split('@')[0])
    return '\n'.join(sorted(set(refs)))


def renumber(body):
    """The code with its local labels numbered in the order they appear."""
    seen = {}
    return '\n'.join(LOCAL_LABEL.sub(lambda m: seen.setdefault(m.group(0), f'.L#{len(seen)}'), s)
                     for s in body)


def folded(refs, urefs, rodata):
    """Whether the unit's code differs from the file's alone only by taking
    the values of read-only objects the unit defines (another file of the
    unit gave their initialisers) in place of reading them."""
    lost = refs - urefs
    if not lost or not all(r in rodata for r in lost):
        return False
    return all(r.startswith(('$', '<')) for r in urefs - refs)


def cleanup_only(refs, urefs, lsda):
    """Whether, with the same calls, the two differ only by member offsets
    and other plain numbers of a function with clean-up paths: a path the
    unit drops (it knows a callee cannot throw) takes its numbers with it."""
    return lsda and all(r.startswith('$') for r in refs ^ urefs)


def compare(unit, files, alone, together, out, show=None):
    """Lists the differences between each file alone and the unit in <out>;
    with <show> (file -> (its assembly, the unit's, the compile folder)),
    also the lines of code that differ."""
    found = 0
    funcs = together['functions']

    def say(path, text):
        nonlocal found
        found += 1
        out.append(f'{os.path.relpath(path, ROOT)} (in {os.path.basename(unit)}): {text}')

    for path in files:
        own = alone[path]['functions']
        for name, (where, calls, digest, refs, lsda) in sorted(own.items()):
            if STATIC_INIT.search(name):
                continue
            if name not in funcs:
                if where == path:
                    say(path, f'{name}: defined alone, missing in the unit')
                continue
            uwhere, ucalls, udigest, urefs, ulsda = funcs[name]
            if calls != ucalls:
                for i, (a, b) in enumerate(zip(calls + ('-',) * len(ucalls), ucalls + ('-',) * len(calls))):
                    if a != b:
                        break
                say(path, f'{name}: call {i + 1} alone to {a}, in the unit to {b}')
            elif (digest != udigest and not folded(refs, urefs, together['rodata']) and
                  not cleanup_only(refs, urefs, lsda or ulsda)):
                say(path, f'{name}: same calls, other code in the unit')
                if show:
                    out.append((path, name))
        for name, (where, calls, digest, refs, lsda) in sorted(funcs.items()):
            if where == path and name not in own and not STATIC_INIT.search(name):
                say(path, f'{name}: defined in the unit, not alone')
        a = alone[path]['init'].get(path, [])
        b = together['init'].get(path, [])
        if a != b:
            extra = [x for x in b if x not in a] or ['-']
            lost = [x for x in a if x not in b] or ['-']
            say(path, f'static set-up differs: alone uses {lost[0]}, in the unit {extra[0]}')
    if show:
        # Each file's assembly read once more, for the code of all its differing functions.
        wanted = collections.defaultdict(set)
        for item in out:
            if isinstance(item, tuple):
                wanted[item[0]].add(item[1])
        unit_bodies = {}
        if wanted:
            directory = show[files[0]][2]
            unit_bodies = read_asm(show[files[0]][1], directory, set().union(*wanted.values()))['bodies']
        file_bodies = {f: read_asm(show[f][0], show[f][2], names)['bodies'] for f, names in wanted.items()}
        for i, item in enumerate(out):
            if isinstance(item, tuple):
                a = file_bodies[item[0]][item[1]].split('\n')
                b = unit_bodies[item[1]].split('\n')
                diff = list(difflib.unified_diff(a, b, 'alone', 'unit', lineterm='', n=1))
                out[i] = '\n'.join('    ' + line for line in diff[2:22])
    return found


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0],
                                 epilog=__doc__.split('\n\n', 1)[1],
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('build', nargs='?', default=os.path.join(ROOT, 'build'))
    ap.add_argument('-j', type=int, default=2, help='compiles at once (default 2)')
    ap.add_argument('--units', default='', help='only units whose file name matches this')
    ap.add_argument('-v', '--verbose', action='store_true', help='name each unit when it is checked')
    ap.add_argument('--diff', action='store_true', help='also show the lines of code that differ')
    ap.add_argument('--work', help='where the assembly is kept (default BUILD/unit_calls)')
    opts = ap.parse_args()
    build = os.path.abspath(opts.build)
    work = os.path.abspath(opts.work or os.path.join(build, 'unit_calls'))
    entries = json.load(open(os.path.join(build, 'compile_commands.json')))

    units = []
    for e in entries:
        path = os.path.normpath(os.path.join(e['directory'], e['file']))
        name = os.path.basename(path)
        if os.path.basename(os.path.dirname(path)) != 'batch' or name.startswith('test_'):
            continue
        if opts.units and not re.search(opts.units, name):
            continue
        args = compiler_args(e)
        units.append((path, args, e['directory'], unit_files(path, args, e['directory'])))
    if not units:
        print('no library units found in', build, file=sys.stderr)
        return 2

    # Unit by unit, each unit with its files, so that a unit is reported as
    # soon as its last file is compiled (an interrupted run still proves the
    # units it got through).
    jobs = []
    last_job = {}
    for path, args, directory, files in units:
        rel = os.path.relpath(path, build)
        jobs.append((('unit', path), args, directory, path, os.path.join(work, 'units', rel + '.s')))
        for f in files:
            frel = os.path.relpath(f, ROOT) if f.startswith(ROOT + os.sep) else f.lstrip(os.sep)
            jobs.append((('alone', f), args, directory, f, os.path.join(work, 'alone', frel + '.s')))
        last_job[jobs[-1][0]] = (path, directory, files)

    asm_of = {j[0]: j[4] for j in jobs}
    results = {}
    failed = 0
    found = 0
    with concurrent.futures.ProcessPoolExecutor(max_workers=max(1, opts.j)) as pool:
        for key, summary, error in pool.map(compile_asm, jobs):
            if summary is None:
                failed += 1
                print(f'compile failed: {key[1]}\n{error}', file=sys.stderr)
            results[key] = summary
            if key not in last_job:
                continue
            path, directory, files = last_job[key]
            together = results.pop(('unit', path))
            alone = {f: results.pop(('alone', f)) for f in files}
            if together is None or any(v is None for v in alone.values()):
                continue
            show = None
            if opts.diff:
                show = {f: (asm_of[('alone', f)], asm_of[('unit', path)], directory) for f in files}
            out = []
            found += compare(path, files, alone, together, out, show)
            for line in out:
                print(line, flush=True)
            if opts.verbose:
                print(f'{os.path.basename(path)}: {len(files)} files, checked', file=sys.stderr, flush=True)
    count = sum(len(u[3]) for u in units)
    print(f'{len(units)} units, {count} files: {found} differences'
          + (f', {failed} compiles failed' if failed else ''), file=sys.stderr)
    if failed:
        return 2
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
