"""The README's run command as a user without the tests would run it, in a
fresh build folder, with GoogleTest found and with it hidden, and then the
README's install command, into a prefix whose name holds a blank: the program
must answer the worked example, and the install must put the program and its
manual page in place."""

import subprocess

import pytest

from modinv_testing import RESULT_LINE, WORKED_EXAMPLE, WORKED_EXAMPLE_INVERSE

INSTALLED = ("bin/modinv", "share/man/man1/modinv.1.gz")
TIME_LIMIT = 600  # seconds for a whole configure and build


def line_starting(readme, start):
    """The first line of the README that starts with `start`: a command it shows."""
    found = [line for line in readme.splitlines() if line.startswith(start)]
    assert found, f"the README shows no command that starts with {start!r}"
    return found[0]


def tail(output):
    return output.decode(errors="replace")[-2000:]


@pytest.mark.builds
@pytest.mark.parametrize("gtest", ["found", "hidden"])
def test_run_and_install(gtest, source_dir, tmp_path):
    readme = (source_dir / "README.md").read_text(encoding="utf-8")
    run_command = line_starting(
        readme, "cmake -S . -B build && cmake --build build --target modinv"
    )
    install_command = line_starting(readme, "cmake --install build")
    build, prefix = tmp_path / "build", tmp_path / "a prefix"
    configure = " -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON" if gtest == "hidden" else ""
    command = run_command.replace("-B build", f"-B '{build}'{configure}", 1)
    command = command.replace(" build", f" '{build}'")
    ran = subprocess.run(
        ["bash", "-c", command],
        cwd=source_dir,
        input=WORKED_EXAMPLE,
        capture_output=True,
        timeout=TIME_LIMIT,
    )
    results = RESULT_LINE.findall(ran.stdout.decode(errors="replace"))
    assert ran.returncode == 0 and results == [str(WORKED_EXAMPLE_INVERSE)], (
        f"the run command: status {ran.returncode}, results {results}\n"
        f"{tail(ran.stdout)}{tail(ran.stderr)}"
    )
    install = install_command.replace("build", f"'{build}'") + f" --prefix '{prefix}'"
    installed = subprocess.run(["bash", "-c", install], capture_output=True, timeout=TIME_LIMIT)
    missing = [path for path in INSTALLED if not (prefix / path).is_file()]
    assert installed.returncode == 0 and not missing, (
        f"{install}: status {installed.returncode}, missing {missing}\n" f"{tail(installed.stderr)}"
    )
