# Installs the build into a staging directory as a distribution package would (DESTDIR and a
# prefix, here one that no install rule would spell out itself), and checks what a desktop needs:
# a menu entry that the freedesktop validator accepts, whose program and icon are installed under
# the names it gives, an icon that librsvg (which the desktops draw icons with) renders, and
# nothing placed outside the prefix.
#
# cmake -DBUILD_DIR=... -DSTAGE=... -DAPP_ID=... -DBINDIR=... -DDATADIR=... -P desktop_install.cmake

find_program(VALIDATOR desktop-file-validate REQUIRED)
find_program(RSVG rsvg-convert REQUIRED)

file(REMOVE_RECURSE "${STAGE}")
set(ENV{DESTDIR} "${STAGE}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix /prefix
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

file(GLOB_RECURSE installed RELATIVE "${STAGE}" "${STAGE}/*")
foreach(path IN LISTS installed)
    if(NOT path MATCHES "^prefix/")
        message(FATAL_ERROR "installed outside the prefix: /${path}")
    endif()
endforeach()

set(prefix "${STAGE}/prefix")
set(entry "${prefix}/${DATADIR}/applications/${APP_ID}.desktop")
if(NOT EXISTS "${entry}")
    message(FATAL_ERROR "no menu entry at ${entry}; installed: ${installed}")
endif()

# The validator's exit status only reflects errors; warnings (deprecated or misplaced keys) fail
# here too. Hints, such as one about several main categories, are advice and pass.
execute_process(COMMAND "${VALIDATOR}" "${entry}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0 OR output MATCHES ": (error|warning): ")
    message(FATAL_ERROR "desktop-file-validate rejects the entry:\n${output}")
endif()

function(entry_value key out)
    file(STRINGS "${entry}" lines REGEX "^${key}=")
    list(LENGTH lines count)
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "the entry has ${count} ${key} lines")
    endif()
    string(REGEX REPLACE "^${key}=" "" value "${lines}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

entry_value(Exec exec)
string(REGEX REPLACE " .*" "" program "${exec}")
set(binary "${prefix}/${BINDIR}/${program}")
execute_process(COMMAND test -f "${binary}" -a -x "${binary}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "Exec=${exec}, but no executable ${binary}")
endif()

# A themed icon is looked up by bare name; a path or an extension here would bypass the theme.
entry_value(Icon icon)
if(icon MATCHES "/|\\.(svg|png|xpm)$")
    message(FATAL_ERROR "Icon=${icon} is not a theme icon name")
endif()
set(svg "${prefix}/${DATADIR}/icons/hicolor/scalable/apps/${icon}.svg")
if(NOT EXISTS "${svg}")
    message(FATAL_ERROR "Icon=${icon}, but no ${svg}")
endif()
execute_process(COMMAND "${RSVG}" --width 48 --height 48 --output "${STAGE}/icon.png" "${svg}"
                RESULT_VARIABLE status ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "librsvg cannot draw ${svg}:\n${output}")
endif()
