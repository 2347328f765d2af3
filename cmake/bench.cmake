# Benchmark helpers (bench/run.sh): the naive fgets/sscanf reader that the
# translator's reader is measured against, and the timing wrapper that reports
# wall time and peak RSS. Built with the rest, never run by the tests.
add_executable(naive_scan ${PROJECT_SOURCE_DIR}/bench/naive_scan.c)
add_executable(bench_runstat ${PROJECT_SOURCE_DIR}/bench/runstat.c)
