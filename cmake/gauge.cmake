# The gauge kit's build: how every plug-in is compiled and linked, the shipped
# plug-ins and a gauge author's alike. The kit is the folder above this file,
# holding frame/, instruments/runtime/ and radios/frame/: the source tree, or
# a bundle's kit/. Include it right after
#   project(<name> CXX RC)
# configured with the toolchain file beside it (mingw-i686.cmake); every target
# of the including directory is then built for a plug-in.
#
# add_gauge(<gauge name> SOURCES <file>... [LIBS <library>...] [ART <name>] [FOLDER <folder>])
#
# One plug-in, target <gauge name>.gau: <gauge name>.gau exporting Linkage and
# ImportTable, with every bitmap of ${GAUGE_ART_DIR}/<gauge name>/ (or
# /<ART>/) as a resource numbered by its file name, and only the libraries
# listed in LIBS: gauge_runtime (instruments/runtime/), kernel32, winmm, msvcrt.
# It goes to ${PLUGIN_OUTPUT_DIR}/gauges unless FOLDER names another.
# GAUGE_ART_DIR is art/ of the project, PLUGIN_OUTPUT_DIR its build folder,
# unless set before the include.
include_guard(DIRECTORY)

cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH GAUGE_KIT_DIR)
if(NOT DEFINED GAUGE_ART_DIR)
    set(GAUGE_ART_DIR "${PROJECT_SOURCE_DIR}/art")
endif()
if(NOT DEFINED PLUGIN_OUTPUT_DIR)
    set(PLUGIN_OUTPUT_DIR "${CMAKE_BINARY_DIR}")
endif()

# A plug-in has no C runtime: nothing runs constructors, nothing unwinds, and it
# imports only what LIBS names (CMake's default list adds user32, gdi32, ...).
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_STANDARD_LIBRARIES "")
set(CMAKE_CXX_FLAGS_RELEASE "")

add_compile_options(-Os -ffreestanding -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-ident
    -fno-stack-protector -fomit-frame-pointer -ffunction-sections -fdata-sections -Wall -Wextra -Werror)
# The entry symbol is written decorated, or ld leaves the entry at 0 with only a
# warning; a fixed image base keeps builds reproducible.
add_link_options(-nostdlib -s -Wl,-e,_libraryEntry@12 -Wl,--no-insert-timestamp -Wl,--disable-auto-import
    -Wl,--disable-auto-image-base -Wl,--gc-sections -Wl,--fatal-warnings)
include_directories("${GAUGE_KIT_DIR}")

# Built for the plug-ins that link them, and only then.
add_library(gauge_frame STATIC EXCLUDE_FROM_ALL "${GAUGE_KIT_DIR}/frame/module.cpp")
add_library(gauge_runtime STATIC EXCLUDE_FROM_ALL
    "${GAUGE_KIT_DIR}/instruments/runtime/sound_binding.cpp"
    "${GAUGE_KIT_DIR}/instruments/runtime/element_list.cpp")

function(add_gauge name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "ART;FOLDER" "SOURCES;LIBS")
    if(NOT arg_ART)
        set(arg_ART ${name})
    endif()
    if(NOT arg_FOLDER)
        set(arg_FOLDER gauges)
    endif()
    file(GLOB bitmaps CONFIGURE_DEPENDS "${GAUGE_ART_DIR}/${arg_ART}/*.bmp")
    if(NOT bitmaps)
        message(FATAL_ERROR "${name}: no bitmaps in ${GAUGE_ART_DIR}/${arg_ART}")
    endif()
    set(rc "LANGUAGE 9, 1\n")  # English (United States), 1033
    foreach(bitmap IN LISTS bitmaps)
        get_filename_component(id "${bitmap}" NAME_WE)
        string(APPEND rc "${id} BITMAP \"${bitmap}\"\n")
    endforeach()
    file(CONFIGURE OUTPUT ${name}.rc CONTENT "${rc}" @ONLY)
    set(rc_file "${CMAKE_CURRENT_BINARY_DIR}/${name}.rc")
    # windres finds the bitmaps itself; CMake does not see them.
    set_source_files_properties("${rc_file}" PROPERTIES OBJECT_DEPENDS "${bitmaps}")

    # The target is named for its file, so no gauge name can be one CMake keeps
    # for itself (all, clean, install, ...) or one of the kit's libraries.
    add_library(${name}.gau MODULE ${arg_SOURCES} "${rc_file}" "${GAUGE_KIT_DIR}/frame/gauge.def")
    target_link_libraries(${name}.gau PRIVATE gauge_frame ${arg_LIBS})
    target_compile_definitions(${name}.gau PRIVATE $<$<COMPILE_LANGUAGE:CXX>:GAUGE_NAME="${name}">)
    set_target_properties(${name}.gau PROPERTIES OUTPUT_NAME ${name} PREFIX "" SUFFIX ".gau"
        LIBRARY_OUTPUT_DIRECTORY "${PLUGIN_OUTPUT_DIR}/${arg_FOLDER}")
endfunction()
