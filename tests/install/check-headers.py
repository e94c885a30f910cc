#!/usr/bin/env python3
"""Checks the headers of an installed package as a caller meets them.

- A translation unit that includes one installed header alone compiles.
- Every function, member function and static data member that the installed headers declare without
  a definition a caller could compile itself (not inline, constexpr, defaulted, deleted or pure, not
  a template) is defined and exported by the installed shared libraries: a caller that uses it links.
  So are the members of a class template's extern instantiation that are not inline.

The declarations come from clang's JSON dump of one translation unit that includes every installed
header. The system headers they include are precompiled first: the dump leaves out what a
precompiled header holds, which keeps it to the installed headers instead of a gigabyte of std.

Usage: check-headers.py PREFIX CXX
"""
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile

CLANG = "clang++-14"
STD = "-std=c++20"
FUNCTIONS = {"FunctionDecl", "CXXMethodDecl", "CXXConstructorDecl", "CXXDestructorDecl", "CXXConversionDecl"}
TEMPLATES = {"ClassTemplateDecl", "ClassTemplatePartialSpecializationDecl", "FunctionTemplateDecl",
             "VarTemplateDecl", "VarTemplatePartialSpecializationDecl", "TypeAliasTemplateDecl", "ConceptDecl"}
DEFINED_IN_HEADER = ("inline", "isImplicit", "constexpr", "consteval", "explicitlyDefaulted",
                     "explicitlyDeleted", "pure")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)


def installed_headers(include_dir):
    found = []
    for root, _, files in os.walk(include_dir):
        found += [os.path.relpath(os.path.join(root, f), include_dir) for f in files if f.endswith((".h", ".hpp"))]
    return sorted(found)


def compile_alone(cxx, include_dir, header):
    run = subprocess.run([cxx, STD, "-fsyntax-only", "-I", include_dir, "-x", "c++", "-"],
                         input=f"#include <{header}>\n", capture_output=True, text=True)
    return header, run.returncode, run.stderr


def ast_dump(include_dir, headers, work):
    system = set()
    for header in headers:
        path = os.path.join(include_dir, header)
        with open(path) as f:
            for name in INCLUDE.findall(f.read()):
                if not any(os.path.exists(os.path.join(d, name)) for d in (include_dir, os.path.dirname(path))):
                    system.add(name)
    with open(os.path.join(work, "system.hpp"), "w") as f:
        f.writelines(f"#include <{name}>\n" for name in sorted(system))
    with open(os.path.join(work, "all.cpp"), "w") as f:
        f.writelines(f"#include <{header}>\n" for header in headers)
    pch = os.path.join(work, "system.pch")
    run = subprocess.run([CLANG, STD, "-x", "c++-header", os.path.join(work, "system.hpp"), "-o", pch],
                         capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"check-headers: clang cannot precompile the system headers the installed ones include:\n"
                 f"{run.stderr}")
    run = subprocess.run([CLANG, STD, "-fsyntax-only", "-I", include_dir, "-include-pch", pch, "-Xclang",
                          "-ast-dump=json", os.path.join(work, "all.cpp")], capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"check-headers: clang cannot parse the installed headers together:\n{run.stderr}")
    return json.loads(run.stdout)


class Declarations:
    """The functions and variables of the dump, each with the file and line it is declared at.

    The dump names a location's file and line only where they differ from the location printed
    before it, so the walk reads every location in the order of the dump."""

    def __init__(self, root):
        self.file, self.line = None, 0
        self.found = []
        self.walk(root, "namespace")

    def track(self, value):
        if isinstance(value, dict):
            if "offset" in value:
                self.file = value.get("file", self.file)
                self.line = value.get("line", self.line)
            for key, inner in value.items():
                if key != "includedFrom":
                    self.track(inner)
        elif isinstance(value, list):
            for inner in value:
                self.track(inner)

    def walk(self, node, context):
        kind = node.get("kind", "")
        where = None
        for key, value in node.items():
            if key != "inner":
                self.track(value)
                if key == "loc":
                    where = (self.file, self.line, value.get("offset"))
        inner = node.get("inner", [])
        if kind in FUNCTIONS or kind == "VarDecl":
            self.found.append({
                "kind": kind, "context": context, "where": where, "mangled": node.get("mangledName"),
                "body": any(c.get("kind") in ("CompoundStmt", "CXXTryStmt") for c in inner),
                # A trailing requires clause: an extern instantiation has the member only where it holds.
                "constrained": any(c.get("kind", "").endswith(("Expr", "Operator")) for c in inner),
                "inHeader": any(node.get(flag) for flag in DEFINED_IN_HEADER),
                "storage": node.get("storageClass"), "init": "init" in node,
            })
        if kind in TEMPLATES or context == "template":
            context = "template"
        elif kind == "ClassTemplateSpecializationDecl":
            context = "specialization"
        elif kind == "CXXRecordDecl" and context != "specialization":
            context = "class"
        elif kind == "FriendDecl":
            context = "friend"
        elif not kind.endswith("Decl"):
            context = "statement"
        for child in inner:
            self.walk(child, context)


def needed_symbols(declarations, include_dir):
    """Mangled name -> (header, line) of each declaration a caller links against."""
    mine = [d for d in declarations if d["where"] and d["where"][0]
            and os.path.realpath(d["where"][0]).startswith(include_dir + os.sep)]
    # Members of a template, by place: a member of an explicit instantiation stands where its
    # pattern does.
    patterns = {d["where"]: d for d in mine if d["context"] == "template"}
    defined = {d["mangled"] for d in mine
               if d["body"] or (d["kind"] == "VarDecl" and d["context"] == "namespace"
                                and (d["storage"] != "extern" or d["init"]))}
    needed = {}
    for d in mine:
        name = d["mangled"]
        if d["context"] in ("template", "statement") or not name or name in defined or d["inHeader"]:
            continue
        if "_GLOBAL__N_" in name or (d["storage"] == "static" and d["context"] in ("namespace", "friend")):
            continue
        pattern = patterns.get(d["where"])
        if pattern and (pattern["body"] or pattern["inHeader"] or pattern["constrained"]):
            continue
        if d["kind"] == "VarDecl":
            member = d["context"] in ("class", "specialization")
            if d["init"] or (not member and d["storage"] != "extern"):
                continue
        header = os.path.relpath(os.path.realpath(d["where"][0]), include_dir)
        needed.setdefault(name, (header, d["where"][1]))
    return needed


def exported_symbols(lib_dir):
    libraries = {os.path.realpath(os.path.join(lib_dir, f)) for f in os.listdir(lib_dir) if ".so" in f}
    symbols = set()
    for library in sorted(libraries):
        listing = subprocess.run(["nm", "-D", "--defined-only", library], capture_output=True, text=True,
                                 check=True).stdout
        symbols.update(line.split()[2].split("@")[0] for line in listing.splitlines() if len(line.split()) >= 3)
    return libraries, symbols


def demangled(names):
    run = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True)
    lines = run.stdout.splitlines()
    return lines if run.returncode == 0 and len(lines) == len(names) else names


def main():
    prefix, cxx = os.path.realpath(sys.argv[1]), sys.argv[2]
    include_dir = os.path.join(prefix, "include")
    headers = installed_headers(include_dir)
    if not headers:
        sys.exit(f"check-headers: no header installed under {include_dir}")
    failures, alone = [], []
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
        for header, code, errors in pool.map(lambda h: compile_alone(cxx, include_dir, h), headers):
            if code == 0:
                alone.append(header)
            else:
                failures.append(f"{header} does not compile alone:\n" + "\n".join(errors.splitlines()[:20]))
    # The headers that fail alone are reported already; the others are still checked.
    with tempfile.TemporaryDirectory() as work:
        needed = needed_symbols(Declarations(ast_dump(include_dir, alone, work)).found, include_dir)
    if not needed:
        sys.exit("check-headers: the dump showed no declaration of the installed headers to check")
    libraries, symbols = exported_symbols(os.path.join(prefix, "lib"))
    missing = sorted((where, name) for name, where in needed.items() if name not in symbols)
    for ((header, line), _), text in zip(missing, demangled([name for _, name in missing])):
        failures.append(f"{header}:{line}: {text} is declared, but no installed library exports it")
    if failures:
        print("\n".join(failures))
        print(f"check-headers: {len(failures)} faults in {len(headers)} installed headers")
        return 1
    print(f"check-headers: {len(headers)} installed headers compile alone; the {len(needed)} functions and "
          f"static members they declare out of line are exported by {len(libraries)} libraries")
    return 0


if __name__ == "__main__":
    sys.exit(main())
