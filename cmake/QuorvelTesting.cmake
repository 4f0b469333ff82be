# Test helpers shared by every subsystem.
#
# quorvel_add_test(<name> SOURCES <files...> LIBS <targets...> [WINDOWS_ONLY] [NATIVE_ONLY] [DESKTOP])
#   Native: a GoogleTest program whose cases are registered one by one with CTest.
#   Windows: the same program built as a Windows executable; CTest runs it whole under
#   Wine (through the cross-compiling emulator) and it leaves GoogleTest XML in
#   ${CMAKE_BINARY_DIR}/test-results for the summary. Those marked DESKTOP drive real windows,
#   the pointer, the keyboard or the clipboard of a display: each takes one of the test bed's
#   runners (the CTest resource "desktop", one slot each: a display and a Wine prefix of its own,
#   see scripts/wine-bed.sh), so that they run side by side, each alone on its display. The
#   others run beside them on the first runner's prefix and leave the display alone.
enable_testing()
include(GoogleTest)

# The test programs (and GoogleTest, where it is built here) are optimised for a quick build:
# what they drive and measure (the libraries, Quorvel, the pond, the benchmarks) keeps the build's
# own optimisation. At -O1 a test file compiles in about two thirds of the time of -O2 or -O3,
# which matters most on a machine with two cores.
set(QUORVEL_TEST_OPTIMISATION $<$<NOT:$<CONFIG:Debug>>:-O1>)

if(WIN32)
    # Debian's googletest sources, built with the cross compiler.
    if(NOT TARGET gtest)
        set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
        set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
        set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
        add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    endif()
    set(QUORVEL_GTEST_LIBS gtest gmock)
    foreach(library gtest gmock gtest_main)
        target_compile_options(${library} PRIVATE ${QUORVEL_TEST_OPTIMISATION})
    endforeach()
else()
    find_package(GTest REQUIRED)
    set(QUORVEL_GTEST_LIBS GTest::gtest GTest::gmock)
endif()

set(QUORVEL_TEST_RESULTS ${CMAKE_BINARY_DIR}/test-results)
file(MAKE_DIRECTORY ${QUORVEL_TEST_RESULTS})
# Windows programs under Wine see the Linux file system as drive Z:.
if(WIN32)
    set(QUORVEL_HOST_PREFIX "Z:")
else()
    set(QUORVEL_HOST_PREFIX "")
endif()

function(quorvel_add_test name)
    cmake_parse_arguments(T "WINDOWS_ONLY;NATIVE_ONLY;CUSTOM_MAIN;DESKTOP" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(T_WINDOWS_ONLY AND NOT WIN32)
        return()
    endif()
    if(T_NATIVE_ONLY AND WIN32)
        return()
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    add_executable(${name} ${T_SOURCES})
    target_compile_options(${name} PRIVATE ${QUORVEL_TEST_OPTIMISATION})
    if(T_CUSTOM_MAIN)
        target_link_libraries(${name} PRIVATE ${T_LIBS} ${QUORVEL_GTEST_LIBS})
    else()
        target_link_libraries(${name} PRIVATE ${T_LIBS} ${QUORVEL_GTEST_LIBS} $<IF:$<BOOL:${WIN32}>,gtest_main,GTest::gtest_main>)
    endif()
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(${name} PRIVATE QUORVEL_SOURCE_DIR="${QUORVEL_HOST_PREFIX}${PROJECT_SOURCE_DIR}"
                                               QUORVEL_BINARY_DIR="${QUORVEL_HOST_PREFIX}${CMAKE_BINARY_DIR}")
    if(WIN32)
        add_test(NAME ${name} COMMAND ${name} --gtest_output=xml:Z:${QUORVEL_TEST_RESULTS}/${name}.xml
                 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
        if(T_DESKTOP)
            set_tests_properties(${name} PROPERTIES RESOURCE_GROUPS desktop:1)
        endif()
    else()
        gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                             PROPERTIES TIMEOUT ${T_TIMEOUT} DISCOVERY_TIMEOUT 60)
    endif()
endfunction()
