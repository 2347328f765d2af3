# The libFuzzer target fuzz_translate (tests/fuzz/run.sh, tests/fuzz/smoke.sh):
# the whole translation compiled once more, every unit instrumented, with
# -DCADSCRIBE_FUZZ=ON and clang. The sources are taken from the ordinary
# targets, so a unit added to them is fuzzed too.
if(CADSCRIBE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(STATUS "fuzz_translate needs clang; not built with ${CMAKE_CXX_COMPILER_ID}")
  else()
    set(fuzz_sources ${PROJECT_SOURCE_DIR}/tests/fuzz/fuzz_translate.cpp)
    cadscribe_unit_sources(fuzz_units fuzz_includes cadscribe_core)
    list(APPEND fuzz_sources ${fuzz_units})
    add_executable(fuzz_translate ${fuzz_sources})
    target_include_directories(fuzz_translate PRIVATE ${fuzz_includes})
    set(fuzz_flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
                   -fno-omit-frame-pointer -g)
    target_compile_options(fuzz_translate PRIVATE ${fuzz_flags})
    target_link_options(fuzz_translate PRIVATE ${fuzz_flags})
    target_link_libraries(fuzz_translate PRIVATE m)
    set_target_properties(fuzz_translate PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  endif()
endif()
