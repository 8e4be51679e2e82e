"""What the tests, the package check and the benchmarks share."""
