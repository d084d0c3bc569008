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

# kx_test(<name> [TSAN] [DEPS targets...] [SOURCES files...] [LABELS labels...])
# One GoogleTest executable kx_<name>_tests from the .cpp files of the calling folder.
# TSAN marks concurrency tests: the ThreadSanitizer build (KX_TSAN) builds only those,
# and they carry the label "tsan".
add_custom_target(kx_tsan_targets)
function(kx_test name)
  cmake_parse_arguments(ARG "TSAN" "" "DEPS;SOURCES;LABELS" ${ARGN})
  if(KX_TSAN AND NOT ARG_TSAN)
    return()
  endif()
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  endif()
  if(NOT sources)
    return()
  endif()
  set(labels ${name} ${ARG_LABELS})
  if(ARG_TSAN)
    list(APPEND labels tsan)
  endif()
  add_executable(kx_${name}_tests ${sources})
  # kx_testsupport (tests/support) holds the helpers every test folder shares.
  target_link_libraries(kx_${name}_tests PRIVATE ${ARG_DEPS} kx_testsupport GTest::gtest_main
                        GTest::gmock Threads::Threads)
  target_include_directories(kx_${name}_tests PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_compile_definitions(kx_${name}_tests PRIVATE
    KX_SHARED_DIR="${KX_SHARED_DIR}" KX_TEST_DATA_DIR="${KX_TEST_DATA_DIR}"
    KX_BINARY_DIR="${PROJECT_BINARY_DIR}" KX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  kx_apply_conventions(kx_${name}_tests)
  if(ARG_TSAN)
    add_dependencies(kx_tsan_targets kx_${name}_tests)
  endif()
  include(GoogleTest)
  gtest_discover_tests(kx_${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
  # Labels go on the folder: discovered tests lose list-valued test properties.
  set_property(DIRECTORY APPEND PROPERTY LABELS ${labels})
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
function(kx_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  endif()
  add_executable(kx_${name}_bench ${sources})
  target_link_libraries(kx_${name}_bench PRIVATE ${ARG_DEPS} benchmark::benchmark_main)
  target_compile_definitions(kx_${name}_bench PRIVATE
    KX_SHARED_DIR="${KX_SHARED_DIR}" KX_TEST_DATA_DIR="${KX_TEST_DATA_DIR}")
  kx_apply_conventions(kx_${name}_bench)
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
