#!/usr/bin/python3
"""Compiles the given source files each on its own, with the exact flags of
the library they belong to, to show a file that uses what it does not
include: in the unit build a file sees every header the files before it in
its unit included.

    compile_alone.py BUILD_DIR FILE...

BUILD_DIR is a configured tree of the `units-off` preset (every file its own
compile command in compile_commands.json). A `.cpp` is compiled with its own
command; a header in a unit of one line that includes only it, with the
command of a `.cpp` beside it (its namesake first): the flags of the header's
library. The one step run first is the meta-object compiler of each library
concerned (a `.cpp` may include its `.moc` file), not the libraries it links:
the build generates no other header. Other files, and files the build does
not know, are skipped with a word. Exits non-zero when any compile fails,
after trying them all. CMAKE_BUILD_PARALLEL_LEVEL bounds how many compile at
once.
"""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys

HEADER_SUFFIXES = (".h", ".hpp")


def words_of(entry):
    return shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])


def target_of(entry):
    """The CMake target an entry's object belongs to: …/CMakeFiles/<target>.dir/…"""
    words = words_of(entry)
    output = words[words.index("-o") + 1] if "-o" in words[:-1] else ""
    for part in output.split("/"):
        if part.endswith(".dir"):
            return part[: -len(".dir")]
    return None


def entry_for_header(entries_by_file, header):
    """The compile entry of a `.cpp` of the header's library: its namesake in
    the same folder, else the first `.cpp` of the nearest folder up that has
    one. None when no folder up to the root has one."""
    stem = os.path.splitext(header)[0]
    if stem + ".cpp" in entries_by_file:
        return entries_by_file[stem + ".cpp"][0]
    folder = os.path.dirname(header)
    while True:
        beside = sorted(f for f in entries_by_file if os.path.dirname(f) == folder)
        if beside:
            return entries_by_file[beside[0]][0]
        parent = os.path.dirname(folder)
        if parent == folder:
            return None
        folder = parent


def command_for(entry, source, output):
    """The entry's command with `source` compiled to `output`, and without
    the dependency file, which nothing reads."""
    result = []
    skip = False
    for word in words_of(entry):
        if skip:
            skip = False
        elif word in ("-MT", "-MF"):
            skip = True
        elif word == "-MD":
            pass
        elif word == "-o":
            result += [word, output]
            skip = True
        elif os.path.abspath(os.path.join(entry["directory"], word)) == entry["file"]:
            result.append(source)
        else:
            result.append(word)
    return result


def compile_alone(job):
    """Compiles one (file, entry) job into BUILD_DIR/alone/TARGET/; a header
    through its one-line unit there. Returns the file, the exit status and
    what the compiler said."""
    path, entry, build_dir, checkout = job
    relative = os.path.relpath(path, checkout)
    place = os.path.join(build_dir, "alone", target_of(entry) or "other", relative)
    os.makedirs(os.path.dirname(place), exist_ok=True)
    source = path
    if path.endswith(HEADER_SUFFIXES):
        source = place + ".cpp"
        with open(source, "w") as f:
            f.write('#include "%s"\n' % path)
    command = command_for(entry, source, place + ".o")
    done = subprocess.run(command, cwd=entry["directory"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return relative, done.returncode, done.stdout


def plan(build_dir, names):
    """The compile jobs for `names`, and the meta-object steps they wait for."""
    checkout = os.path.dirname(build_dir)
    with open(os.path.join(build_dir, "compile_commands.json")) as f:
        entries = json.load(f)
    entries_by_file = {}
    for entry in entries:
        entry["file"] = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        entries_by_file.setdefault(entry["file"], []).append(entry)
    jobs = []
    for name in names:
        path = os.path.abspath(name)
        if not os.path.isfile(path):
            continue
        if path.endswith(HEADER_SUFFIXES):
            entry = entry_for_header(entries_by_file, path)
            if entry is None:
                print("compile_alone: no library compiles a file beside %s; skipped" % name)
                continue
            jobs.append((path, entry, build_dir, checkout))
        elif path.endswith(".cpp"):
            if path not in entries_by_file:
                print("compile_alone: %s is not in the build; skipped" % name)
            # Once for each target that compiles it.
            jobs += [(path, entry, build_dir, checkout) for entry in entries_by_file.get(path, [])]
    # A target without a meta-object step (AUTOMOC off) has none in the build.
    with open(os.path.join(build_dir, "build.ninja")) as f:
        build_rules = f.read()
    steps = {target_of(entry) + "_autogen" for _, entry, _, _ in jobs if target_of(entry)}
    return jobs, {step for step in steps if "\nbuild %s: " % step in build_rules}


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    build_dir = os.path.abspath(sys.argv[1])
    # The build's own file first: a file added to a globbed folder configures
    # the tree again, and only then has its command.
    status = subprocess.run(["cmake", "--build", build_dir, "--target", "build.ninja"]).returncode
    jobs, steps = plan(build_dir, sys.argv[2:])
    if steps:
        status = status or subprocess.run(
            ["cmake", "--build", build_dir] + [word for step in sorted(steps) for word in ("--target", step)]).returncode
    if not jobs:
        return status
    print("compile_alone: %d file(s) each on its own" % len(jobs), flush=True)
    parallel = int(os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or os.cpu_count() or 2)
    with concurrent.futures.ThreadPoolExecutor(max_workers=parallel) as pool:
        for relative, returncode, output in pool.map(compile_alone, jobs):
            sys.stdout.write(output)
            if returncode != 0:
                print("compile_alone: %s does not compile on its own" % relative)
                status = status or returncode
    return status


if __name__ == "__main__":
    sys.exit(main())
