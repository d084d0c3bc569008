# Build conventions shared by every folder of the tree.

find_program(KX_CCACHE ccache)
if(KX_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${KX_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${KX_CCACHE})
endif()

set(KX_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter -Wnon-virtual-dtor
    -Woverloaded-virtual -Wimplicit-fallthrough)
# g++ 12's optimiser reports a literal joined to a std::string, and other
# inlined library copies, as overlapping, overflowing or over-reading copies (GCC bugs
# 105329, 105651, 106199). These diagnostics are false alarms there, in
# optimised builds only; debug builds and other compilers keep them.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND KX_WARNINGS $<$<NOT:$<CONFIG:Debug>>:-Wno-restrict -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread>)
endif()

if(KX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(KX_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
# The libFuzzer build (KX_FUZZ with clang): every library gets the coverage
# instrumentation the fuzzers steer by, and AddressSanitizer; the fuzzer
# executables themselves come from kx_fuzzer. Other compilers have no
# libFuzzer, and there KX_FUZZ does nothing.
if(KX_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(KX_FUZZING ON)
  add_compile_options(-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address)
else()
  set(KX_FUZZING OFF)
endif()

# The shared folder beside the checkout holds the HL7 corpus that tests read.
get_filename_component(KX_SHARED_DIR "${PROJECT_SOURCE_DIR}/../shared" ABSOLUTE)
set(KX_TEST_DATA_DIR "${PROJECT_SOURCE_DIR}/tests/data")

function(kx_add_subdirectories parent)
  file(GLOB children LIST_DIRECTORIES true "${PROJECT_SOURCE_DIR}/${parent}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()

function(kx_apply_conventions target)
  target_compile_options(${target} PRIVATE ${KX_WARNINGS})
  if(KX_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 12)
  endif()
endfunction()

# kx_library(<name> [DEPS targets...] [PRIVATE_DEPS targets...] [SOURCES extra...])
# Builds every .cpp of the calling folder (recursively) into the static library kx_<name>.
# Headers are reached as "<folder>/<Header>.h" from the src/ root.
function(kx_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;SOURCES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources AND NOT ARG_SOURCES)
    # Header-only so far: still a target others can name.
    add_library(kx_${name} INTERFACE)
    target_include_directories(kx_${name} INTERFACE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_BINARY_DIR}/generated")
    target_link_libraries(kx_${name} INTERFACE ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
    return()
  endif()
  add_library(kx_${name} STATIC ${sources} ${ARG_SOURCES})
  target_include_directories(kx_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src" "${PROJECT_BINARY_DIR}/generated")
  target_link_libraries(kx_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  kx_apply_conventions(kx_${name})
endfunction()

# kx_test(<name> [TSAN] [DEPS targets...] [SOURCES files...] [LABELS labels...]
#         [PARTS subfolders...] [SHARDS n])
# One GoogleTest executable kx_<name>_tests from the .cpp files of the calling folder.
# TSAN marks concurrency tests: the ThreadSanitizer build (KX_TSAN) builds only those,
# and they carry the label "tsan".
#
# CTest runs each binary in-process, split into a few entries by GoogleTest's own
# sharding (GTEST_TOTAL_SHARDS/GTEST_SHARD_INDEX): starting one process per TEST costs
# more than the tests once there are thousands. The number of shards follows the size
# of the sources (about one per KX_TEST_LINES_PER_SHARD lines, at most
# KX_TEST_MAX_SHARDS); SHARDS n sets it. The entries are named <name>:<i>/<n>, and
# `ctest -L '^<name>$'` runs all of a binary. -DKX_TEST_PER_CASE=ON registers every TEST
# as its own entry instead, for local runs.
#
# A test folder past about KX_TEST_SPLIT_LINES lines builds too slowly as one binary:
# move its sources into sub-folders and list them under PARTS. Each listed sub-folder
# becomes the binary kx_<name>_<sub>_tests with the same DEPS and labels; the folder's
# own .cpp files, if any, stay in kx_<name>_tests. kx_test warns when one binary
# grows past the limit. The targets made are left in kx_<name>_test_targets for
# folder-specific settings.
# Test sources are heavy to compile (every TEST expands to a class and its
# registration): their unity batches are smaller than a library's, so that no
# one translation unit of a test binary nears the CI's limit of 90 s.
set(KX_TEST_UNITY_BATCH 6)
set(KX_TEST_LINES_PER_SHARD 1000)
set(KX_TEST_MAX_SHARDS 8)
set(KX_TEST_SPLIT_LINES 20000)
add_custom_target(kx_tsan_targets)
include(GoogleTest)
function(kx_test name)
  cmake_parse_arguments(ARG "TSAN" "SHARDS" "DEPS;SOURCES;LABELS;PARTS" ${ARGN})
  if(KX_TSAN AND NOT ARG_TSAN)
    return()
  endif()
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  endif()
  set(labels ${name} ${ARG_LABELS})
  if(ARG_TSAN)
    list(APPEND labels tsan)
  endif()
  set(made "")
  if(sources)
    _kx_test_binary(kx_${name}_tests "${sources}" "${ARG_DEPS}" "${labels}" "${ARG_SHARDS}")
    list(APPEND made kx_${name}_tests)
  endif()
  foreach(part IN LISTS ARG_PARTS)
    file(GLOB_RECURSE part_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${part}/*.cpp")
    if(NOT part_sources)
      message(FATAL_ERROR "kx_test(${name}): the part ${part} has no .cpp files")
    endif()
    _kx_test_binary(kx_${name}_${part}_tests "${part_sources}" "${ARG_DEPS}"
                    "${labels};${name}_${part}" "${ARG_SHARDS}")
    list(APPEND made kx_${name}_${part}_tests)
  endforeach()
  set(kx_${name}_test_targets ${made} PARENT_SCOPE)
endfunction()

# The lines of the sources; warns when they are past the size of one binary.
function(_kx_test_lines out sources)
  set(lines 0)
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" source_lines)
    list(LENGTH source_lines n)
    math(EXPR lines "${lines} + ${n}")
  endforeach()
  if(lines GREATER KX_TEST_SPLIT_LINES)
    file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
    message(WARNING "${folder}: ${lines} lines of tests in one binary; split it into "
                    "sub-folders with kx_test(... PARTS ...)")
  endif()
  set(${out} ${lines} PARENT_SCOPE)
endfunction()

function(_kx_test_binary target sources deps labels shards)
  add_executable(${target} ${sources})
  # kx_testsupport (tests/support) holds the helpers every test folder shares.
  target_link_libraries(${target} PRIVATE ${deps} kx_testsupport GTest::gtest_main
                        GTest::gmock Threads::Threads)
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_compile_definitions(${target} PRIVATE
    KX_SHARED_DIR="${KX_SHARED_DIR}" KX_TEST_DATA_DIR="${KX_TEST_DATA_DIR}"
    KX_BINARY_DIR="${PROJECT_BINARY_DIR}" KX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  kx_apply_conventions(${target})
  set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE ${KX_TEST_UNITY_BATCH})
  if("tsan" IN_LIST labels)
    add_dependencies(kx_tsan_targets ${target})
  endif()
  _kx_test_lines(lines "${sources}")
  if(KX_TEST_PER_CASE)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
    # Labels go on the folder: discovered tests lose list-valued test properties.
    set_property(DIRECTORY APPEND PROPERTY LABELS ${labels})
    return()
  endif()
  if(NOT shards)
    math(EXPR shards "(${lines} + ${KX_TEST_LINES_PER_SHARD} - 1) / ${KX_TEST_LINES_PER_SHARD}")
    if(shards GREATER KX_TEST_MAX_SHARDS)
      set(shards ${KX_TEST_MAX_SHARDS})
    endif()
  endif()
  if(shards LESS 1)
    set(shards 1)
  endif()
  string(REGEX REPLACE "^kx_(.*)_tests$" "\\1" short "${target}")
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(test "${short}:${number}/${shards}")
    add_test(NAME "${test}" COMMAND ${target})
    set_tests_properties("${test}" PROPERTIES
      LABELS "${labels}"
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()

# kx_fuzzer(<name> SOURCES files... [DEPS targets...]): the libFuzzer executable
# kx_<name>_fuzzer from a fuzz entry point (LLVMFuzzerTestOneInput). Made only
# in the libFuzzer build (KX_FUZZ with clang), never in the normal build; the
# test binaries replay the entry point's corpus instead.
function(kx_fuzzer name)
  if(NOT KX_FUZZING)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  add_executable(kx_${name}_fuzzer ${ARG_SOURCES})
  target_link_libraries(kx_${name}_fuzzer PRIVATE ${ARG_DEPS})
  target_compile_options(kx_${name}_fuzzer PRIVATE -fsanitize=fuzzer,address)
  target_link_options(kx_${name}_fuzzer PRIVATE -fsanitize=fuzzer,address)
  kx_apply_conventions(kx_${name}_fuzzer)
endfunction()

# kx_bench(<name> [DEPS targets...]): Google Benchmark executable kx_<name>_bench.
# Its sources compile as the object library kx_<name>_bench_objects; the target
# kx_bench_objects compiles every benchmark without building or linking the
# libraries beneath, which is how CI checks that the benchmarks still build.
add_custom_target(kx_bench_objects)
function(kx_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  endif()
  set(objects kx_${name}_bench_objects)
  add_library(${objects} OBJECT ${sources})
  target_link_libraries(${objects} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  target_compile_definitions(${objects} PRIVATE
    KX_SHARED_DIR="${KX_SHARED_DIR}" KX_TEST_DATA_DIR="${KX_TEST_DATA_DIR}")
  kx_apply_conventions(${objects})
  add_dependencies(kx_bench_objects ${objects})
  add_executable(kx_${name}_bench $<TARGET_OBJECTS:${objects}>)
  target_link_libraries(kx_${name}_bench PRIVATE ${ARG_DEPS} benchmark::benchmark_main)
endfunction()

# kx_embed_resources(<target> FUNCTION <fn> TYPE <type> FILES files...)
# Compiles the files into <target> as byte arrays and defines `void kx::<fn>()`,
# which registers each one with the resource registry (platform/Resources.h) under
# <type> and its file name without extension, upper-cased. Registration is explicit:
# the owning library's Register function calls <fn>.
function(kx_embed_resources target)
  cmake_parse_arguments(ARG "" "FUNCTION;TYPE" "FILES" ${ARGN})
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${ARG_FUNCTION}.cpp")
  add_custom_command(OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} "-DOUT=${out}" "-DFUNCTION=${ARG_FUNCTION}" "-DTYPE=${ARG_TYPE}"
            "-DFILES=${ARG_FILES}" -P "${PROJECT_SOURCE_DIR}/cmake/EmbedResources.cmake"
    DEPENDS ${ARG_FILES} "${PROJECT_SOURCE_DIR}/cmake/EmbedResources.cmake"
    COMMENT "Embedding ${ARG_TYPE} resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
  set_source_files_properties("${out}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
