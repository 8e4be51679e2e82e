"""Runs the README's run command as a user without the tests would, in a
fresh build folder, with GoogleTest found and with it hidden, and then the
README's install command, into a prefix whose name holds a blank: the program
must answer the worked example, and the install must put the program and its
manual page in place.

Usage: install_test.py README SOURCE_DIR
"""

import os
import subprocess
import sys
import tempfile

WORKED_EXAMPLE = b"26\n-19\n\n"
RESULT_LINE = b"Main(): The calculated multiplicative inverse of the number is: 15.\n"
INSTALLED = ("bin/modinv", "share/man/man1/modinv.1.gz")
TIME_LIMIT = 600  # seconds for a whole configure and build


def line_starting(readme, start):
    """The first line of the README that starts with `start`: a command it shows."""
    for line in readme.splitlines():
        if line.startswith(start):
            return line
    raise ValueError(f"the README shows no command that starts with {start!r}")


def main():
    readme_path, source = sys.argv[1:3]
    with open(readme_path, encoding="utf-8") as file:
        readme = file.read()
    run_command = line_starting(
        readme, "cmake -S . -B build && cmake --build build --target modinv"
    )
    install_command = line_starting(readme, "cmake --install build")
    failures = 0
    for hidden in (False, True):
        with tempfile.TemporaryDirectory() as scratch:
            build = os.path.join(scratch, "build")
            prefix = os.path.join(scratch, "a prefix")
            configure = " -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON" if hidden else ""
            what = "without GoogleTest" if hidden else "with GoogleTest"
            command = run_command.replace("-B build", f"-B '{build}'{configure}", 1)
            command = command.replace(" build", f" '{build}'")
            ran = subprocess.run(
                ["bash", "-c", command],
                cwd=source,
                input=WORKED_EXAMPLE,
                capture_output=True,
                timeout=TIME_LIMIT,
                check=False,
            )
            if ran.returncode != 0 or RESULT_LINE not in ran.stdout:
                failures += 1
                print(
                    f"FAILED: the run command, {what}: status {ran.returncode}\n"
                    f"{ran.stdout.decode(errors='replace')[-2000:]}"
                    f"{ran.stderr.decode(errors='replace')[-2000:]}"
                )
                continue
            install = install_command.replace("build", f"'{build}'") + f" --prefix '{prefix}'"
            installed = subprocess.run(
                ["bash", "-c", install], capture_output=True, timeout=TIME_LIMIT, check=False
            )
            missing = [path for path in INSTALLED if not os.path.isfile(os.path.join(prefix, path))]
            if installed.returncode != 0 or missing:
                failures += 1
                print(
                    f"FAILED: {install}, {what}: status {installed.returncode},"
                    f" missing {missing}\n{installed.stderr.decode(errors='replace')}"
                )
            else:
                print(f"ok: {what}, the run command and then {install}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
