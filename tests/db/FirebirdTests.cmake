# What a test binary on embedded Firebird needs: the client's header and
# library, the engine's installed root for the private engine root of the
# tests (db/FirebirdTestSupport.h) and LeakSanitizer's view of the client
# library's own caches. Call kx_firebird_tests(<targets>) after kx_test.
find_path(FIREBIRD_TEST_INCLUDE_DIR ibase.h REQUIRED)
find_library(FIREBIRD_TEST_CLIENT_LIBRARY fbclient REQUIRED)
find_path(FIREBIRD_TEST_ENGINE_ROOT plugins/libEngine12.so
          PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/firebird/3.0 /usr/lib/firebird/3.0
                /opt/firebird REQUIRED NO_DEFAULT_PATH)
set(KX_FIREBIRD_LSAN_SUPPRESSIONS "${CMAKE_CURRENT_LIST_DIR}/lsan.supp")
# The engine is a plugin with thread-local data that the client library loads
# and unloads as it goes; the leak checker keeps its own records of the
# dynamic thread-local blocks of such modules, and a record left behind by the
# unloaded engine points at garbage and crashes the check. Under the
# sanitizers the test binaries load the engine at start instead, so its
# thread-local data is static and stays for the whole process.
set(KX_FIREBIRD_ENGINE_MODULE plugins/libEngine12.so)

function(kx_firebird_tests)
  foreach(target IN LISTS ARGN)
    target_include_directories(${target} SYSTEM PRIVATE ${FIREBIRD_TEST_INCLUDE_DIR})
    target_link_libraries(${target} PRIVATE ${FIREBIRD_TEST_CLIENT_LIBRARY})
    target_compile_definitions(${target} PRIVATE
                               KX_FIREBIRD_ROOT="${FIREBIRD_TEST_ENGINE_ROOT}/")
    if(KX_SANITIZE)
      target_link_libraries(${target} PRIVATE "-Wl,--no-as-needed"
                            "${FIREBIRD_TEST_ENGINE_ROOT}/${KX_FIREBIRD_ENGINE_MODULE}"
                            "-Wl,--as-needed")
      set_property(TARGET ${target} APPEND PROPERTY BUILD_RPATH "${FIREBIRD_TEST_ENGINE_ROOT}/plugins")
    endif()
  endforeach()
  # The client library's character-set caches live as long as the process.
  get_property(entries DIRECTORY PROPERTY TESTS)
  foreach(entry IN LISTS entries)
    set_property(TEST ${entry} APPEND PROPERTY ENVIRONMENT
                 "LSAN_OPTIONS=suppressions=${KX_FIREBIRD_LSAN_SUPPRESSIONS}:print_suppressions=0")
  endforeach()
endfunction()
