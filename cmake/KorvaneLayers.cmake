# The build fails when a layer includes what lies above it: core knows no Qt Gui, Widgets or
# Multimedia and no audio library; the audio engine and window management know no widgets; only
# the audio engine includes PortAudio.
#
# korvane_check_layer(TARGET target FOLDER folder
#                     [QT_MODULES Gui ...] [HEADERS portaudio.h ...] [PROJECT_FOLDERS ui ...])
function(korvane_check_layer)
    cmake_parse_arguments(ARG "" "TARGET;FOLDER" "QT_MODULES;HEADERS;PROJECT_FOLDERS" ${ARGN})
    set(module_dirs "")
    foreach(module IN LISTS ARG_QT_MODULES)
        find_package(Qt6 REQUIRED COMPONENTS ${module})
        get_target_property(dirs Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
        foreach(dir IN LISTS dirs)
            if(dir MATCHES "/Qt${module}$")
                list(APPEND module_dirs "${dir}")
            endif()
        endforeach()
    endforeach()
    string(REPLACE ";" "|" module_dirs "${module_dirs}")
    string(REPLACE ";" "|" headers "${ARG_HEADERS}")
    string(REPLACE ";" "|" folders "${ARG_PROJECT_FOLDERS}")
    add_custom_target(${ARG_TARGET}_layer_check
        COMMAND ${CMAKE_COMMAND} "-DFOLDER=${ARG_FOLDER}" "-DMODULE_DIRS=${module_dirs}"
                "-DHEADERS=${headers}" "-DPROJECT_FOLDERS=${folders}" "-DLAYER=${ARG_TARGET}"
                -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake
        COMMENT "Checking the includes of ${ARG_TARGET}"
        VERBATIM)
    add_dependencies(${ARG_TARGET} ${ARG_TARGET}_layer_check)
endfunction()
