"""Checks that CMake reads packaging/architectures.txt as packaging/release.py
does: every column of every machine, through cmake/ModinvArchitecture.cmake,
the same as release.py gives it, so that the toolchain, the packages and
their check cannot come to disagree about a machine.

Usage: architectures_test.py CMAKE
"""

import os
import subprocess
import sys
import tempfile

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE_DIR, "packaging"))
import release  # noqa: E402  (the packages' reader of the table)


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    machines = release.machines()
    columns = list(machines[0])
    script = [f'include("{SOURCE_DIR}/cmake/ModinvArchitecture.cmake")']
    for row in machines:
        script.append(f"modinv_architecture({row['machine']} row)")
        for column in columns:
            name = column.replace("-", "_")
            script.append(f'message("{row["machine"]}|{column}|${{row_{name}}}")')
    with tempfile.NamedTemporaryFile("w", suffix=".cmake", delete=False) as file:
        file.write("\n".join(script) + "\n")
    try:
        read = subprocess.run([sys.argv[1], "-P", file.name], capture_output=True, text=True)
    finally:
        os.unlink(file.name)
    by_cmake = read.stderr.splitlines()
    expected = [
        f"{row['machine']}|{column}|{row[column]}" for row in machines for column in columns
    ]
    if read.returncode != 0 or by_cmake != expected:
        differences = [
            f"  CMake: {got!r}\n  release.py: {want!r}"
            for got, want in zip(by_cmake + [""] * len(expected), expected)
            if got != want
        ]
        print(
            "CMake reads the table otherwise:\n" + "\n".join(differences[:10]) + read.stderr[-500:]
        )
        return 1
    print(f"CMake and release.py read the same {len(columns)} columns of {len(machines)} machines")
    return 0


if __name__ == "__main__":
    sys.exit(main())
