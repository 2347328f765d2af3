# Benchmark helpers (bench/run.sh): the naive fgets/sscanf reader that the
# translator's reader is measured against, and the timing wrapper that reports
# wall time and peak RSS. Built with the rest, never run by the tests.
add_executable(naive_scan ${PROJECT_SOURCE_DIR}/bench/naive_scan.c)
add_executable(bench_runstat ${PROJECT_SOURCE_DIR}/bench/runstat.c)
if(TARGET regions)
  add_executable(regions_bench ${PROJECT_SOURCE_DIR}/bench/regions_bench.cpp)
  target_link_libraries(regions_bench PRIVATE regions)
endif()
