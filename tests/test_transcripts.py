"""The program on each transcript case of tests/transcripts/, a test each:
standard output byte for byte, standard error and the exit status must be
the case's. A case file states its input and the whole expected output
(modinv_testing.transcripts says how); add a file to add a case. With
--windows every newline that the program writes is expected as CR LF."""

import pytest

from modinv_testing import transcripts


@pytest.mark.parametrize("case_path", transcripts.CASES, ids=lambda path: path.stem)
def test_case(case_path, command, windows):
    try:
        differences = transcripts.run_case(transcripts.read_case(case_path), command, windows)
    except transcripts.CannotStart as error:
        pytest.fail(str(error), pytrace=False)
    assert not differences, "\n".join(differences)
