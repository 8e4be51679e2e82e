"""A pytest plugin that writes each test's outcome, as pytest reported it,
to a JSON file (--outcomes=FILE): the test's name without its parameters,
each parameter by its value's name, and "passed", "failed" or "skipped".
The breakages read it to know which test failed on which package, without
reading pytest's words.

Loaded as `-p release.outcomes`, with packaging/ on PYTHONPATH."""

import json
import pathlib

import pytest


def pytest_addoption(parser):
    parser.addoption("--outcomes", help="the JSON file that each test's outcome goes to")


def parameter(value):
    """A parameter's value as the release names it: a package by its name."""
    return getattr(value, "name", None) or str(value)


class Outcomes:
    def __init__(self, path):
        self.path = pathlib.Path(path)
        self.tests = {}

    @pytest.hookimpl(trylast=True)
    def pytest_collection_modifyitems(self, items):
        for item in items:
            callspec = getattr(item, "callspec", None)
            self.tests[item.nodeid] = {
                "name": getattr(item, "originalname", item.name),
                "params": {
                    name: parameter(value)
                    for name, value in (callspec.params.items() if callspec else ())
                },
                "outcome": None,
            }

    def pytest_runtest_logreport(self, report):
        test = self.tests.get(report.nodeid)
        if test is None:
            return
        # A failure in setup or teardown fails the test, as pytest counts it.
        if report.failed:
            test["outcome"] = "failed"
        elif report.skipped and test["outcome"] is None:
            test["outcome"] = "skipped"
        elif report.when == "call" and report.passed and test["outcome"] is None:
            test["outcome"] = "passed"

    def pytest_sessionfinish(self):
        ran = [test for test in self.tests.values() if test["outcome"] is not None]
        self.path.write_text(json.dumps(ran, indent=1))


def pytest_configure(config):
    path = config.getoption("outcomes")
    if path:
        config.pluginmanager.register(Outcomes(path), "release-outcomes")
