#!/usr/bin/env python3
"""Sorts the sources of one target into unity batches that compile together.

Usage: unity_clashes.py <batch size> <source>...   (the sources of one target)

In a unity batch the files of a target share one translation unit, so two files that
define the same file-local name (in an anonymous namespace, static, or a const at
namespace scope) no longer compile together, a file-local name can hide the one
another file means, and a file-scope `using namespace` reaches into the files after
it. Going through the files in order, each file joins the first batch that has room,
neither defines nor refers to the file-local names of the other, and uses the same
namespaces; otherwise it opens a new batch. Prints "<batch number> <path>" per
file. The scan is a light tokenizer, not a parser: a clash it misses shows as a
compile error in a unity file and goes into tessary_build_alone() by hand.
"""
import re
import sys

TOKEN = re.compile(
    r'R"(?P<delim>[^(\s]*)\((?:.|\n)*?\)(?P=delim)"'  # raw string
    r'|"(?:\\.|[^"\\\n])*"'                         # string
    r"|'(?:\\.|[^'\\\n])*'"                         # character
    r"|//[^\n]*|/\*(?:.|\n)*?\*/"                   # comments
    r"|^[ \t]*#(?:\\\n|[^\n])*"                     # preprocessor lines
    r"|[A-Za-z_]\w*|[{}();=\[\]:<>,]|\S",
    re.MULTILINE)

KEYWORDS = {"const", "constexpr", "static", "inline", "struct", "class", "enum", "using",
            "operator", "return", "template", "typename", "unsigned", "signed", "int",
            "void", "bool", "char", "auto", "double", "float", "long", "short", "namespace",
            "extern", "thread_local", "mutable", "virtual", "explicit", "friend", "noexcept",
            "final", "override", "public", "private", "protected", "decltype", "sizeof"}


def tokens(text):
    for match in TOKEN.finditer(text):
        token = match.group(0)
        if token.startswith(('"', "'", "//", "/*", "#", 'R"')) or token.strip().startswith("#"):
            continue
        yield token


def declared_name(statement):
    """The name a namespace-scope declaration introduces, or None."""
    for index, token in enumerate(statement):
        if token in ("struct", "class", "enum", "union"):
            rest = [t for t in statement[index + 1:] if t != "class"]
            if rest and re.match(r"[A-Za-z_]\w*$", rest[0]) and rest[0] not in KEYWORDS:
                return rest[0]
            return None
    if statement[0] == "using" and len(statement) > 2 and statement[2] == "=":
        # Repeating an alias with the same meaning is allowed.
        return (statement[1], " ".join(statement))
    depth = 0
    previous = None
    for token in statement:
        if token in ("<", "("):
            if token == "(" and depth == 0 and previous:
                return previous
            depth += 1
        elif token in (">", ")"):
            depth = max(0, depth - 1)
        elif token in ("=", "{", "[", ";") and depth == 0:
            return previous
        if depth == 0 and re.match(r"[A-Za-z_]\w*$", token) and token not in KEYWORDS:
            previous = token
        elif token not in ("*", "&", ":"):
            pass
    return previous


def file_local_names(path):
    with open(path, encoding="utf-8", errors="replace") as source:
        text = source.read()
    names = {}           # name -> the alias text, or None for any other definition
    directives = set()   # namespaces opened with a file-scope using-directive
    used = set()         # unqualified names the file refers to
    previous_token = None
    scopes = []          # "anonymous", "named" or "block" for each open brace
    statement = []
    pending_namespace = None
    for token in tokens(text):
        if re.match(r"[A-Za-z_]\w*$", token) and token not in KEYWORDS and previous_token not in (".", ":", ">"):
            used.add(token)
        previous_token = token
        at_namespace_scope = all(kind != "block" for kind in scopes)
        if token == "{":
            if pending_namespace is not None:
                scopes.append(pending_namespace)
                pending_namespace = None
                statement = []
                continue
            if at_namespace_scope and statement:
                record(statement, scopes, names)
                statement = ["{"]
            scopes.append("block")
            continue
        if token == "}":
            if scopes:
                scopes.pop()
            if all(kind != "block" for kind in scopes):
                statement = []
            continue
        if not at_namespace_scope:
            continue
        if token == "namespace" and not statement:
            pending_namespace = "anonymous"
            continue
        if pending_namespace is not None:
            if token not in (":",) and re.match(r"[A-Za-z_]\w*$", token):
                pending_namespace = "named"
            elif token in (";", "="):
                pending_namespace = None
            continue
        if token == ";":
            if statement[:2] == ["using", "namespace"]:
                directives.add("".join(statement[2:]))
            elif statement and statement != ["{"]:
                record(statement, scopes, names)
            statement = []
            continue
        if statement == ["{"]:
            statement = []
        statement.append(token)
    return names, frozenset(directives), used - set(names)


def record(statement, scopes, names):
    if statement[0] in ("{", "template") and len(statement) > 1 and statement[0] == "{":
        return
    if statement[0] == "template":
        # Skip the template parameter list.
        depth = 0
        for index, token in enumerate(statement):
            if token == "<":
                depth += 1
            elif token == ">":
                depth -= 1
                if depth == 0:
                    statement = statement[index + 1:]
                    break
        if not statement:
            return
    head = statement[0]
    if re.match(r"[A-Z][A-Z0-9_]+$", head) and len(statement) > 1 and statement[1] == "(":
        return  # a macro such as TEST(...)
    if head in ("using", "extern") and (len(statement) < 2 or statement[1] == "namespace"):
        return
    local = "anonymous" in scopes or "static" in statement or (
        ("const" in statement or "constexpr" in statement) and "(" not in statement)
    if not local:
        return
    name = declared_name(statement)
    if isinstance(name, tuple):
        names[name[0]] = name[1]
    elif name and name not in KEYWORDS:
        names[name] = None


def clashes(names, used, batch):
    """A file clashes with a batch where one defines a file-local name the other
    defines differently or refers to (it would then find the wrong one)."""
    _, defined, referred, _ = batch
    return (any(name in defined and (kind is None or defined[name] != kind) for name, kind in names.items())
            or any(name in referred for name in names)
            or any(name in defined for name in used))


def main():
    batch_size = max(1, int(sys.argv[1]))
    batches = []  # [directives, defined names, referred names, size]
    for path in sys.argv[2:]:
        names, directives, used = file_local_names(path)
        for number, batch in enumerate(batches):
            if batch[0] == directives and batch[3] < batch_size and not clashes(names, used, batch):
                break
        else:
            number = len(batches)
            batches.append([directives, {}, set(), 0])
        batch = batches[number]
        batch[1].update(names)
        batch[2].update(used)
        batch[3] += 1
        print(number, path)


if __name__ == "__main__":
    main()
