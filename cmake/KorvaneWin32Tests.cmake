# The Win32 platform layer is built and tested on Linux too: tests/win32 is a project of its own,
# cross-compiled with MinGW-w64 (it cannot share this build's compiler), whose tests run under
# Wine. This build configures and builds it as an external project when the compiler and Wine are
# installed, and runs its tests as the one test win32_platform_under_wine.
if(CMAKE_CROSSCOMPILING OR WIN32)
    return()
endif()

find_program(KORVANE_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(KORVANE_WINE NAMES wine wine64)
if(NOT KORVANE_MINGW_CXX OR NOT KORVANE_WINE)
    message(STATUS "Win32 platform tests: off (needs x86_64-w64-mingw32-g++-posix and wine)")
    return()
endif()

include(ExternalProject)
set(_win32_binary_dir ${CMAKE_BINARY_DIR}/win32)
ExternalProject_Add(korvane_win32_tests
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/tests/win32
    BINARY_DIR ${_win32_binary_dir}
    CMAKE_GENERATOR Ninja
    CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
        -DCMAKE_BUILD_TYPE=Debug
    # The nested build's jobs come on top of this build's: keep it to the machine's two.
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --parallel 2
    # Its sources are not known here: let its own build decide what is out of date.
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
)

add_test(NAME win32_platform_under_wine
    COMMAND ${CMAKE_CTEST_COMMAND} --output-on-failure --test-dir ${_win32_binary_dir})
set_tests_properties(win32_platform_under_wine PROPERTIES TIMEOUT 600 LABELS win32)
