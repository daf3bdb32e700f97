# Compiler settings of the project's own targets, set per target so that another toolchain can
# bring its own flags without touching the rest of the build.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
    set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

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
