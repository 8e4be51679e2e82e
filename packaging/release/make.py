"""Makes packages in dist/, each from a fresh build of its own, as its
kind's module says, and dist/SHA256SUMS over every package there.

The same sources and tools make the same bytes, wherever and whenever: every
time stamp is SOURCE_DATE_EPOCH (by default the time of the last commit), and
the umask, the time zone and the locale are fixed here. Every build takes its
compiler and flags from its preset (and a .deb's from dpkg-buildflags) alone:
nothing that the caller's environment holds may change a program.
"""

import gzip
import hashlib
import io
import os
import pathlib
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time
import zipfile

from . import SOURCE_DIR, kind, packages

# What the caller's environment may hold that would change a build.
UNSET = {
    "CC",
    "CXX",
    "CFLAGS",
    "CXXFLAGS",
    "CPPFLAGS",
    "LDFLAGS",
    "CMAKE_BUILD_TYPE",
    "CMAKE_TOOLCHAIN_FILE",
    "CMAKE_GENERATOR",
}


def environment():
    env = {
        name: value
        for name, value in os.environ.items()
        if name not in UNSET and not name.startswith("DEB_")
    }
    env.update(TZ="UTC", LC_ALL="C")
    if not env.get("SOURCE_DATE_EPOCH"):
        last_commit = subprocess.run(
            ["git", "log", "-1", "--format=%ct"], cwd=SOURCE_DIR, capture_output=True, text=True
        )
        if last_commit.returncode != 0 or not last_commit.stdout.strip():
            raise SystemExit("make-packages: set SOURCE_DATE_EPOCH: this is not a git checkout")
        env["SOURCE_DATE_EPOCH"] = last_commit.stdout.strip()
    return env


def make(chosen, everything):
    """Makes the chosen packages; all of them, in an empty dist/, when
    `everything`, and otherwise leaves the others in dist/ alone. Where one
    cannot be made, it says so in one line, and dist/ is left as it was:
    the packages and SHA256SUMS of the run before, or none. Returns the
    exit status."""
    os.umask(0o022)
    env = environment()
    dist = SOURCE_DIR / "dist"
    kept = pathlib.Path(tempfile.mkdtemp(prefix=".dist-before-", dir=SOURCE_DIR))
    try:
        if dist.exists():
            shutil.copytree(dist, kept / "dist", symlinks=True)
        try:
            make_in(dist, chosen, everything, env)
        except (NotMade, KeyboardInterrupt) as failure:
            shutil.rmtree(dist, ignore_errors=True)
            if (kept / "dist").exists():
                (kept / "dist").rename(dist)
            if isinstance(failure, KeyboardInterrupt):
                raise
            print(f"make-packages: {failure}; dist/ is as it was", file=sys.stderr)
            return 1
    finally:
        shutil.rmtree(kept, ignore_errors=True)
    return 0


class NotMade(Exception):
    """A package that could not be made, and why, in a line."""


def make_in(dist, chosen, everything, env):
    if everything:
        shutil.rmtree(dist, ignore_errors=True)
    dist.mkdir(exist_ok=True)
    for package in chosen:
        (dist / package.file).unlink(missing_ok=True)

    def run(command, **extra):
        subprocess.run(command, cwd=SOURCE_DIR, env={**env, **extra}, check=True)

    for package in chosen:
        started = time.monotonic()
        print(f"== {package.file}", flush=True)
        try:
            kind(package.kind).make(package, run)
        except subprocess.CalledProcessError as failed:
            # The command's own output, above, says why: this says which.
            command = " ".join(str(part) for part in failed.cmd)
            raise NotMade(
                f"{package.file} was not made: {command} ended with status {failed.returncode}"
            ) from None
        if not (dist / package.file).exists():
            raise NotMade(f"{package.file} was not made")
        print(f"== {package.file}: made in {time.monotonic() - started:.0f} s", flush=True)
    shutil.rmtree(dist / "_CPack_Packages", ignore_errors=True)
    write_sums(dist)


def write_sums(dist):
    made = sorted(p.file for p in packages() if (dist / p.file).exists())
    lines = [f"{hashlib.sha256((dist / name).read_bytes()).hexdigest()}  {name}\n" for name in made]
    (dist / "SHA256SUMS").write_text("".join(lines))
    for name in made:
        print(f"{(dist / name).stat().st_size:>9}  {name}")
    sys.stdout.write("".join(lines))


def in_name_order(path):
    """A .tar.gz or .zip that CPack made, written again with its members in
    the order of their names, owned by root: CPack adds them in the order
    that the file system lists its staging folder in, which is any order,
    and owned by whoever builds. A zip's members lose their extra fields,
    where CPack puts the builder's uid and gid, and which Windows does not
    read; each member is otherwise as CPack made it."""
    made = path.read_bytes()
    with open(path, "wb") as out:
        if path.name.endswith(".zip"):
            with zipfile.ZipFile(io.BytesIO(made)) as source, zipfile.ZipFile(out, "w") as target:
                for entry in sorted(source.infolist(), key=lambda entry: entry.filename):
                    content = source.read(entry)
                    entry.extra = b""
                    target.writestr(entry, content)
            return
        with gzip.GzipFile(filename="", mode="wb", fileobj=out, mtime=0, compresslevel=9) as packed:
            with tarfile.open(fileobj=io.BytesIO(made)) as source, tarfile.open(
                fileobj=packed, mode="w", format=tarfile.PAX_FORMAT
            ) as target:
                for member in sorted(source.getmembers(), key=lambda member: member.name):
                    content = source.extractfile(member) if member.isfile() else None
                    member.uid, member.gid, member.uname, member.gname = 0, 0, "root", "root"
                    target.addfile(member, content)
