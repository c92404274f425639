#!/usr/bin/env python3
"""The unit call checker finds a call that a file's using-directive turns to
another overload in the file after it, and passes the same two files in the
other order, a read-only object whose values the unit knows, and unnamed
types an earlier file numbers on. Cheap: four small compiles per case.

  check_unit_calls_test.py [C++ compiler]
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CHECKER = os.path.join(ROOT, 'scripts', 'check_unit_calls.py')
FIXTURES = os.path.join(HERE, 'unit_calls')
COMPILER = 'c++'


def check(*files):
    """Runs the checker on a build folder whose one unit includes <files>."""
    with tempfile.TemporaryDirectory() as build:
        os.makedirs(os.path.join(build, 'batch'))
        unit = os.path.join(build, 'batch', 'fixture_0.cpp')
        with open(unit, 'w') as f:
            f.write(''.join(f'#include "{name}"\n' for name in files))
        command = [COMPILER, '-I' + FIXTURES, '-O2', '-std=c++17', '-o', 'fixture_0.o', '-c', unit]
        with open(os.path.join(build, 'compile_commands.json'), 'w') as f:
            json.dump([{'directory': build, 'command': ' '.join(command), 'file': unit}], f)
        run = subprocess.run([sys.executable, CHECKER, build, '-j', '1'],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             universal_newlines=True)
        return run.returncode, run.stdout


class CheckUnitCalls(unittest.TestCase):
    def test_using_directive_turning_a_later_call_is_reported(self):
        code, out = check('fire_lib.cpp', 'calls_fire.cpp')
        self.assertEqual(code, 1, out)
        # Salvo's call: its own Fire(long) alone, the library's Fire(int) in the unit.
        self.assertIn('calls_fire.cpp (in fixture_0.cpp): _Z5Salvov: call 1 alone to _ZL4Firel, '
                      'in the unit to _ZN11fixture_lib4FireEi', out)
        self.assertNotIn('fire_lib.cpp (in', out)

    def test_same_files_in_the_other_order_pass(self):
        code, out = check('calls_fire.cpp', 'fire_lib.cpp')
        self.assertEqual(code, 0, out)
        self.assertIn('1 units, 2 files: 0 differences', out)

    def test_read_only_object_whose_values_the_unit_knows_passes(self):
        # After the object's definition the unit uses its values instead of reading it.
        code, out = check('ident_lib.cpp', 'reads_ident.cpp')
        self.assertEqual(code, 0, out)

    def test_unnamed_types_numbered_on_by_an_earlier_file_pass(self):
        # The pair's constructor is named with the enum's number, which the twelve
        # unnamed enums before it move past ten.
        code, out = check('anon_first.cpp', 'anon_pair.cpp')
        self.assertEqual(code, 0, out)


if __name__ == '__main__':
    if len(sys.argv) > 1 and not sys.argv[1].startswith('-'):
        COMPILER = sys.argv.pop(1)
    unittest.main()
