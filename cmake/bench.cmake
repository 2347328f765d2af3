# Benchmark helpers (bench/run.sh): the naive fgets/sscanf reader that the
# translator's reader is measured against, and the timing wrapper that reports
# wall time and peak RSS. Built with the rest, never run by the tests.
add_executable(naive_scan ${PROJECT_SOURCE_DIR}/bench/naive_scan.c)
add_executable(bench_runstat ${PROJECT_SOURCE_DIR}/bench/runstat.c)
# The regions stage on a generated grid of plates (bench/regions_bench.cpp).
if(TARGET regions)
  add_executable(regions_bench ${PROJECT_SOURCE_DIR}/bench/regions_bench.cpp)
  target_link_libraries(regions_bench PRIVATE regions script_writer)
endif()
# The point and curve tables replayed with a drawing's lookups, the record
# sets against the compact table (bench/bench_point_table.cpp).
if(TARGET cadscribe_core)
  add_executable(bench_point_table ${PROJECT_SOURCE_DIR}/bench/bench_point_table.cpp)
  target_link_libraries(bench_point_table PRIVATE cadscribe_core compact_table Tree)
endif()
