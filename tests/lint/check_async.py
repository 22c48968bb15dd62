#!/usr/bin/env python3
"""Checks the two coroutine rules of the code base in C++ sources:

1. Every `co_await` awaits a named task or result, as a statement of its own:

       co_await name;                      co_await std::move(name);
       auto x = co_await name;             state->code = co_await std::move(name);
       co_return co_await std::move(name);

   (a statement may sit behind `if (...)`, `while (...)`, `for (...)`, `else`, `case ...:`).
   Reported:
   - `co_await` applied to a call or any other expression (`co_await f();`,
     `co_await client->read();`, `co_await std::move(t).value();`): g++ 12 mishandles
     temporaries that live across the suspension. Bind it first: `auto t = f(); co_await t;`.
   - `co_await` inside a larger expression (`f(co_await t)`, `s + co_await t`,
     `if (co_await t)`, `x += co_await t`): whatever else the expression builds lives across
     the suspension too. No attempt is made to tell which expressions build temporaries; the
     awaited value goes into a named local first.
   Not a use: `operator co_await` (the declaration of an awaitable's operator).

2. No nested event loop: the GUI thread only ever runs the application's own loop.
   Reported: `QEventLoop`, `processEvents`, any `exec(` (a dialog's, a menu's, a drag's, a
   loop's, a base class's `QDialog::exec()`), and the static helpers that run a modal loop of
   their own (`QMessageBox::information/question/warning/critical/about/aboutQt`,
   `QFileDialog::get...`, `QInputDialog::get...`, `QColorDialog::getColor`,
   `QFontDialog::getFont`). Dialogs are awaited instead (ui/shell/DialogHooks.h showModal,
   ui/shell/FileDialogs.h).
   Allowed: the application's main loop, i.e. `QCoreApplication::exec()`,
   `QGuiApplication::exec()`, `QApplication::exec()`, and `NAME.exec()` where NAME is declared
   in the same file as a `QCoreApplication`, `QGuiApplication` or `QApplication` object.

Comments, string literals, raw strings and character literals are ignored.

Usage:
  check_async.py PATH...     scans the C++ sources (.cpp .h .hpp .cc) under each PATH; prints
                             FILE:LINE: message for every finding; exit status 1 if any
  check_async.py --self-test checks the checker against a table of small snippets
"""

import bisect
import os
import re
import sys

SOURCE_SUFFIXES = (".cpp", ".h", ".hpp", ".cc")

AWAIT_EXPRESSION = "await-expression"
AWAIT_IN_EXPRESSION = "await-in-expression"
EVENT_LOOP = "event-loop"

MESSAGES = {
    AWAIT_EXPRESSION: "co_await applied to a call or expression; bind it to a named local first "
    "(auto t = f(); co_await t;)",
    AWAIT_IN_EXPRESSION: "co_await inside a larger expression; await as a statement of its own "
    "(auto v = co_await t;) and use v afterwards",
    EVENT_LOOP: "nested event loop ({what}); await the dialog or the signal instead (showModal, FileDialogs)",
}

# Comments and literals, blanked out before anything is looked for. Numbers are matched (and
# kept) only so that a digit separator (1'000) is not taken for a character literal.
_NOISE = re.compile(
    r"""
      (?P<line>//[^\n]*)
    | (?P<block>/\*.*?\*/)
    | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^ ()\\\t\n"]{0,16})\(.*?\)(?P=delim)")
    | (?P<str>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
    | (?P<chr>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])+')
    | (?P<num>\b\d[\w']*)
    """,
    re.S | re.X,
)


def _blank(match):
    if match.lastgroup == "num":
        return match.group(0)
    return re.sub(r"[^\n]", " ", match.group(0))


def strip_noise(text):
    """The text with comments and literals replaced by spaces (offsets and lines kept)."""
    return _NOISE.sub(_blank, text)


_AWAIT = re.compile(r"\bco_await\b")
_OPERAND = re.compile(r"\s*(?:std\s*::\s*move\s*\(\s*[A-Za-z_]\w*\s*\)|[A-Za-z_]\w*\b)")
# The token after the operand: what continues the operand (a call, a member, an index, a
# template argument list), the end of the statement, or an operator of a larger expression.
_AFTER_OPERAND = re.compile(r"\s*(->|::|\S)")
_CONTINUES_OPERAND = ("(", ".", "->", "[", "::", "<", "{")
_OPERATOR_BEFORE = re.compile(r"\boperator\s*$")
# What may stand before `co_await` in its statement: an assignment to a plain name, member or
# declaration (no operators, no calls), or co_return.
_ASSIGNMENT = re.compile(r"^(?:[\w:<>,*&\s\[\].]|->)+=$")
_CONTROL_HEAD = re.compile(r"^(?:if|while|for|switch)\s*(?:constexpr\s*)?\(")
_LABEL = re.compile(r"^(?:default|case\b(?:[^:]|::)*?)\s*:(?!:)")


def _statement_prefix(code, pos):
    """The text of the statement before `pos`, or None when `pos` lies inside parentheses or
    brackets of that statement."""
    parens = brackets = 0
    i = pos - 1
    while i >= 0:
        c = code[i]
        if c == ")":
            parens += 1
        elif c == "(":
            if parens == 0:
                return None
            parens -= 1
        elif c == "]":
            brackets += 1
        elif c == "[":
            if brackets == 0:
                return None
            brackets -= 1
        elif c in ";{}" and parens == 0 and brackets == 0:
            break
        i -= 1
    return code[i + 1 : pos]


def _closing_paren(text, open_pos):
    depth = 0
    for i in range(open_pos, len(text)):
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                return i
    return -1


def _prefix_allowed(prefix):
    p = " ".join(prefix.split())
    while True:
        m = re.match(r"^(?:else|do)\b\s*", p)
        if m:
            p = p[m.end() :]
            continue
        m = _CONTROL_HEAD.match(p)
        if m:
            end = _closing_paren(p, m.end() - 1)
            if end < 0:
                return False
            p = p[end + 1 :].lstrip()
            continue
        m = _LABEL.match(p)
        if m:
            p = p[m.end() :].lstrip()
            continue
        break
    if p in ("", "co_return"):
        return True
    return bool(_ASSIGNMENT.match(p)) and not re.search(r"[<>!]=$", p)


def _await_findings(code):
    for m in _AWAIT.finditer(code):
        if _OPERATOR_BEFORE.search(code[max(0, m.start() - 40) : m.start()]):
            continue
        operand = _OPERAND.match(code, m.end())
        after = _AFTER_OPERAND.match(code, operand.end()) if operand else None
        if not after or after.group(1) in _CONTINUES_OPERAND:
            yield m.start(), AWAIT_EXPRESSION, None
            continue
        if after.group(1) != ";":
            yield m.start(), AWAIT_IN_EXPRESSION, None
            continue
        prefix = _statement_prefix(code, m.start())
        if prefix is None or not _prefix_allowed(prefix):
            yield m.start(), AWAIT_IN_EXPRESSION, None


_APP_OBJECT = re.compile(r"\bQ(?:Core|Gui)?Application\s+([A-Za-z_]\w*)\s*[({]")
_EXEC = re.compile(r"(?:([A-Za-z_]\w*)\s*(\.|->|::)\s*)?\bexec\s*\(")
_LOOP_NAMES = re.compile(r"\b(QEventLoop|processEvents)\b")
_MODAL_HELPERS = re.compile(
    r"\b(QMessageBox\s*::\s*(?:information|question|warning|critical|about|aboutQt)"
    r"|Q(?:File|Input)Dialog\s*::\s*get\w*|QColorDialog\s*::\s*getColor|QFontDialog\s*::\s*getFont)\s*\("
)


def _loop_findings(code):
    app_objects = set(_APP_OBJECT.findall(code))
    for m in _LOOP_NAMES.finditer(code):
        yield m.start(), EVENT_LOOP, m.group(1)
    for m in _MODAL_HELPERS.finditer(code):
        yield m.start(), EVENT_LOOP, " ".join(m.group(1).split()).replace(" ", "")
    for m in _EXEC.finditer(code):
        receiver, via = m.group(1), m.group(2)
        if via == "::" and receiver in ("QCoreApplication", "QGuiApplication", "QApplication"):
            continue
        if via == "." and receiver in app_objects:
            continue
        what = (receiver + via if receiver else "") + "exec()"
        yield m.start(), EVENT_LOOP, what


def check_text(text):
    """Findings in one source text: a sorted list of (line, kind, message)."""
    code = strip_noise(text)
    hits = list(_await_findings(code)) + list(_loop_findings(code))
    if not hits:
        return []
    line_ends = [m.start() for m in re.finditer("\n", code)]
    found = set()
    for pos, kind, what in hits:
        line = bisect.bisect_left(line_ends, pos) + 1
        found.add((line, kind, MESSAGES[kind].format(what=what)))
    return sorted(found)


def source_files(paths):
    for path in paths:
        if os.path.isfile(path):
            yield path
            continue
        for root, dirs, files in os.walk(path):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(root, name)


def scan(paths):
    count = 0
    findings = 0
    for path in source_files(paths):
        count += 1
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for line, _, message in check_text(text):
            print(f"{path}:{line}: {message}")
            findings += 1
    if count == 0:
        print("no C++ sources found under " + " ".join(paths), file=sys.stderr)
        return 2
    if findings:
        print(f"{findings} finding(s) in {count} files", file=sys.stderr)
        return 1
    print(f"{count} files: every co_await on a named task, no nested event loop")
    return 0


# (name, snippet, expected findings as (line, kind)); the snippets are bodies of coroutines or
# plain functions, as the code base writes them.
SELF_TESTS = [
    # awaited temporaries
    ("call", "co_await f();", [(1, AWAIT_EXPRESSION)]),
    ("member call", "const QByteArray b = co_await client->readCouplerCfg();", [(1, AWAIT_EXPRESSION)]),
    ("method on object", "co_await obj.method(x);", [(1, AWAIT_EXPRESSION)]),
    ("qualified call", "co_await QCoro::sleepFor(std::chrono::milliseconds(10));", [(1, AWAIT_EXPRESSION)]),
    ("call spread over lines", "x = 1;\nco_await\n    check(\n        a);", [(2, AWAIT_EXPRESSION)]),
    ("moved then called", "auto r = co_await std::move(t).value();", [(1, AWAIT_EXPRESSION)]),
    ("member of a pointer", "co_await state->task;", [(1, AWAIT_EXPRESSION)]),
    ("lambda body", "auto l = [&]() -> QCoro::Task<> { co_await run(); };", [(1, AWAIT_EXPRESSION)]),
    # awaits inside larger expressions
    ("operand of +", "const QString s = prefix + co_await t;", [(1, AWAIT_IN_EXPRESSION)]),
    ("argument", "use(co_await t, QString(\"x\"));", [(1, AWAIT_IN_EXPRESSION)]),
    ("condition", "if (co_await t) {\n}", [(1, AWAIT_IN_EXPRESSION)]),
    ("compound assignment", "n += co_await t;", [(1, AWAIT_IN_EXPRESSION)]),
    ("comparison", "ok = a == co_await t;", [(1, AWAIT_IN_EXPRESSION)]),
    ("return of a call", "co_return wrap(co_await t);", [(1, AWAIT_IN_EXPRESSION)]),
    ("index", "v[co_await t] = 1;", [(1, AWAIT_IN_EXPRESSION)]),
    # nested event loops
    ("event loop", "QEventLoop loop;\nloop.exec();", [(1, EVENT_LOOP), (2, EVENT_LOOP)]),
    ("dialog exec", "const int r = dialog.exec();", [(1, EVENT_LOOP)]),
    ("menu exec", "menu->exec(QCursor::pos());", [(1, EVENT_LOOP)]),
    ("base class exec", "return QDialog::exec();", [(1, EVENT_LOOP)]),
    ("own exec", "int r = exec();", [(1, EVENT_LOOP)]),
    ("process events", "QCoreApplication::processEvents();", [(1, EVENT_LOOP)]),
    ("message box", "QMessageBox::warning(this, title, text);", [(1, EVENT_LOOP)]),
    ("file dialog", "auto p = QFileDialog::getOpenFileName(this);", [(1, EVENT_LOOP)]),
    ("include", "#include <QEventLoop>", [(1, EVENT_LOOP)]),
    # allowed
    ("named task", "auto t = f();\nco_await t;", []),
    ("moved task", "QCoro::Task<int> shown = showModal(d);\nconst int r = co_await std::move(shown);", []),
    ("member target", "state->exitCode = co_await std::move(running);", []),
    ("co_return", "co_return co_await std::move(asking);", []),
    ("structured binding", "auto [a, b] = co_await t;", []),
    ("template type", "const std::optional<QByteArray> reply = co_await requestInTime;", []),
    ("behind if and else", "if (ok)\n    co_await t;\nelse\n    co_await u;", []),
    ("behind for", "for (int i = 0; i < n; ++i) co_await t;", []),
    ("case label", "switch (k) {\ncase Kind::a: co_await t; break;\n}", []),
    ("lambda statement", "auto l = [&]() -> QCoro::Task<> { co_await t; };", []),
    ("operator", "Awaiter operator co_await() const { return Awaiter{m_state}; }", []),
    ("comments", "// co_await f(); dialog.exec();\n/* QEventLoop\n processEvents */ co_await t;", []),
    ("strings", 'log("co_await f() and dialog.exec()");\nlog(QStringLiteral("QEventLoop"));', []),
    ("raw string", 'auto s = R"x(co_await f(); loop.exec())x";', []),
    ("char literals", "char q = '\"'; char a = '\\''; co_await t;", []),
    ("digit separator", "int n = 1'000'000; co_await t; char c = 'x';", []),
    ("names holding exec", "client->executeFunction(fc, data);\nm_exec = 1;\nexecuteLater();", []),
    ("application loop", "QApplication app(argc, argv);\nreturn app.exec();", []),
    ("core application loop", "QCoreApplication app{argc, argv};\nconst int rc = app.exec();", []),
    ("static application loop", "QCoreApplication::exec();", []),
]


def self_test():
    failures = 0
    for name, snippet, expected in SELF_TESTS:
        got = [(line, kind) for line, kind, _ in check_text(snippet)]
        if got != sorted(expected):
            failures += 1
            print(f"self-test '{name}': expected {sorted(expected)}, got {got}\n    {snippet!r}")
    # A finding names its file and line.
    sample = "void f() {\n    co_await g();\n}\n"
    lines = [line for line, _, _ in check_text(sample)]
    if lines != [2]:
        failures += 1
        print(f"self-test 'line number': expected [2], got {lines}")
    if failures:
        print(f"{failures} of {len(SELF_TESTS) + 1} self-test cases failed", file=sys.stderr)
        return 1
    print(f"{len(SELF_TESTS) + 1} self-test cases passed")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) < 2 or argv[1].startswith("-"):
        print(__doc__.strip().split("Usage:")[1], file=sys.stderr)
        return 2
    return scan(argv[1:])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
