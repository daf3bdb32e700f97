# Compiler settings of the project's own targets, set per target so that another toolchain can
# bring its own flags without touching the rest of the build.

option(KORVANE_PCH "Precompile the Qt and standard headers that most files include" ON)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    # ccache caches files built with a precompiled header only when told that the header's
    # macros and time stamps may be taken as they are.
    set(CMAKE_CXX_COMPILER_LAUNCHER
        ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

# korvane_precompile_headers(target core|widgets|test|widget_test)
# Gives the target the precompiled headers of its kind (cmake/pch/<kind>.h).
function(korvane_precompile_headers target kind)
    if(KORVANE_PCH)
        target_precompile_headers(${target} PRIVATE
            "$<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/cmake/pch/${kind}.h>")
    endif()
endfunction()

# korvane_share_precompiled_headers(target host)
# Uses the precompiled headers of `host`, a target built with the same flags, instead of making
# its own: worth it for the many executables of one source file each.
function(korvane_share_precompiled_headers target host)
    if(KORVANE_PCH)
        target_precompile_headers(${target} REUSE_FROM ${host})
    endif()
endfunction()

# Warnings, and in the sanitized build AddressSanitizer and UndefinedBehaviorSanitizer (with the
# float-to-integer overflow check that GCC leaves out of "undefined").
function(korvane_target_defaults target)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE -Wall -Wextra)
        if(KORVANE_SANITIZE)
            set(sanitizers address,undefined,float-cast-overflow)
            target_compile_options(${target} PRIVATE -fsanitize=${sanitizers}
                                   -fno-omit-frame-pointer
                                   -fno-sanitize-recover=undefined,float-cast-overflow)
            target_link_options(${target} PRIVATE -fsanitize=${sanitizers})
        endif()
    elseif(MSVC)
        target_compile_options(${target} PRIVATE /W4)
    endif()
endfunction()
