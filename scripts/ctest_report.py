"""ctest's JUnit report of a run (ctest --output-junit), read once: each
test's verdict, seconds, labels and output. Two commands take it from here:
scripts/test-times, each label's sums, and the newcomer rows' verdict on
the ctest run of a clean system (tests/ctest_verdict.sh).

    python3 scripts/ctest_report.py STATUS REPORT LABELS WHAT
        the verdict on the ctest run WHAT ("a|b": the labels it ran), which
        ended with STATUS and wrote REPORT: prints the counts, or says the
        fault on standard error and exits with status 1 (verdict, below).

A report is refused, in one line, where it is not ctest's: not XML, a root
that is not <testsuite>, a test with no name or no time in seconds, or a
status that ctest does not write (run, fail, notrun, disabled).
"""
import os
import sys
import xml.etree.ElementTree as ElementTree
from dataclasses import dataclass

VERDICTS = ('passed', 'skipped', 'disabled', 'failed')
# How much of the end of a failed test's output is shown: GoogleTest's
# summary alone takes a dozen lines after the failure's own message.
OUTPUT_LINES = 60


class ReportError(Exception):
    """What makes a file no report of ctest's, or a run no pass: one line."""


@dataclass(frozen=True)
class Case:
    """One test of the report."""
    name: str
    status: str  # the report's: run, fail, notrun or disabled
    verdict: str  # one of VERDICTS
    seconds: float
    labels: tuple[str, ...] | None  # None where the report names none (before CMake 3.29)
    output: str


def verdict_of(status, skipped):
    """passed, skipped (a skip code or expression: ctest's "Not Run
    (Skipped)"), disabled, or failed: a test that could not start is
    "notrun" too, with another message, and a failure in ctest's summary."""
    if status == 'run':
        return 'passed'
    if status == 'notrun' and skipped is not None and skipped.get('message', '').startswith('SKIP_'):
        return 'skipped'
    if status == 'disabled':
        return 'disabled'
    return 'failed'


def read(path):
    """The report's tests, in its order; ReportError where it is not ctest's."""
    try:
        root = ElementTree.parse(path).getroot()
    except OSError as error:
        raise ReportError(f'{path} cannot be read: {error.strerror}') from None
    except ElementTree.ParseError as error:
        raise ReportError(f'{path} is not XML: {error}') from None
    if root.tag != 'testsuite':
        raise ReportError(f'{path} is not ctest\'s report: its root is <{root.tag}>, not <testsuite>')
    cases = []
    for number, case in enumerate(root.findall('testcase'), 1):
        name = case.get('name')
        if not name:
            raise ReportError(f'{path}: its test {number} has no name')
        status = case.get('status')
        if status not in ('run', 'fail', 'notrun', 'disabled'):
            raise ReportError(f'{path}: {name} has the status "{status}", which ctest does not'
                              ' write (run, fail, notrun, disabled)')
        try:
            seconds = float(case.get('time'))
        except (TypeError, ValueError):
            raise ReportError(f'{path}: {name} has no time in seconds, but "{case.get("time")}"'
                              ) from None
        labels = case.find('properties/property[@name="cmake_labels"]')
        cases.append(Case(name, status, verdict_of(status, case.find('skipped')), seconds,
                          None if labels is None else tuple(labels.get('value', '').split(';')),
                          case.findtext('system-out', '')))
    return cases


def label_sums(cases, listing):
    """Each label's seconds times processors, as ctest's summary counts
    them, and how many of its tests had each verdict: {label: {'seconds':
    S, VERDICT: N...}}. A test's labels and processors are those of
    listing, ctest's of the build (ctest --show-only=json-v1, parsed),
    which the report does not hold; a test that is not there is a
    ReportError."""
    registered = {}
    for test in listing['tests']:
        properties = {p['name']: p['value'] for p in test.get('properties', [])}
        registered[test['name']] = (properties.get('LABELS', ['(none)']),
                                    int(properties.get('PROCESSORS', 1)))
    sums = {}
    for case in cases:
        if case.name not in registered:
            raise ReportError(f'{case.name} is not among the build\'s tests')
        labels, processors = registered[case.name]
        for label in labels:
            row = sums.setdefault(label, dict.fromkeys(('seconds',) + VERDICTS, 0))
            row['seconds'] += case.seconds * processors
            row[case.verdict] += 1
    return sums


def verdict(status, path, labels):
    """Judges a ctest run that ended with status (a number) and wrote the
    report path, which ran the tests of labels (a list): the status 0, at
    least one test, each passed (skipped, not run or disabled is no pass),
    and a test of each label among them. Returns the lines that say so;
    raises ReportError with the fault, and for tests that did not pass
    writes the end of what each printed (of the first 20) on standard
    error."""
    if not os.path.isfile(path) or os.path.getsize(path) == 0:
        raise ReportError(f'ctest ended with status {status} and wrote no report {path}')
    cases = read(path)
    passed = [case for case in cases if case.verdict == 'passed']
    said = [f'{len(passed)} of {len(cases)} tests passed, ctest\'s status {status}']
    if status != 0 or not cases or len(passed) != len(cases):
        others = [case for case in cases if case.verdict != 'passed']
        for case in others[:20]:
            print(f'--- {case.name} ({case.status}):', *case.output.splitlines()[-OUTPUT_LINES:],
                  sep='\n', file=sys.stderr)
        if not cases:
            raise ReportError(f'{said[0]}: ctest ran no test')
        names = ' '.join(f'{case.name} ({case.status})' for case in others[:20])
        if len(others) > 20:
            names += f' and {len(others) - 20} more'
        raise ReportError(f'{said[0]}: not every test ran and passed{": " if names else ""}{names}')
    # The report names each test's labels from CMake 3.29 on; before, the
    # run's own -L chose its tests, which tells one label's alone.
    if all(case.labels is None for case in cases):
        if len(labels) > 1:
            raise ReportError('ctest\'s report names no labels, so which of'
                              f' \'{"|".join(labels)}\' ran cannot be told')
        return said + [f'ctest\'s report names no labels; its {len(passed)} tests are those'
                       f' -L \'{labels[0]}\' chose']
    for label in labels:
        count = sum(1 for case in cases if label in (case.labels or ()))
        if count == 0:
            raise ReportError(f'no test of the label {label} ran')
        said.append(f'{count} tests of the label {label}')
    return said


def main(arguments):
    """The command line above."""
    if len(arguments) != 4 or not arguments[0].isdigit() or not arguments[2]:
        sys.exit('usage: ctest_report.py STATUS REPORT LABELS WHAT (STATUS a number, LABELS "a|b")')
    status, path, labels, what = arguments
    try:
        for line in verdict(int(status), path, labels.split('|')):
            print(f'{what}: {line}')
    except ReportError as error:
        sys.exit(f'{what}: {error}')


if __name__ == '__main__':
    main(sys.argv[1:])
