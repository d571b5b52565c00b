# add_gauge(<gauge name> SOURCES <file>... [LIBS <library>...] [ART <name>] [FOLDER <folder>])
#
# One plug-in: <gauge name>.gau exporting Linkage and ImportTable, with every
# bitmap of art/<gauge name>/ (or art/<ART>/) as a resource numbered by its file
# name, and only the libraries listed in LIBS. It goes to gauges/ unless FOLDER
# names another (the test fixtures, which never ship).
function(add_gauge name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "ART;FOLDER" "SOURCES;LIBS")
    if(NOT arg_ART)
        set(arg_ART ${name})
    endif()
    if(NOT arg_FOLDER)
        set(arg_FOLDER gauges)
    endif()
    file(GLOB bitmaps CONFIGURE_DEPENDS ${GAUGE_SOURCE_DIR}/art/${arg_ART}/*.bmp)
    if(NOT bitmaps)
        message(FATAL_ERROR "${name}: no bitmaps in art/${arg_ART}")
    endif()
    set(rc "LANGUAGE 9, 1\n")  # English (United States), 1033
    foreach(bitmap IN LISTS bitmaps)
        get_filename_component(id ${bitmap} NAME_WE)
        string(APPEND rc "${id} BITMAP \"${bitmap}\"\n")
    endforeach()
    file(CONFIGURE OUTPUT ${name}.rc CONTENT "${rc}" @ONLY)
    set(rc_file ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc)
    set_source_files_properties(${rc_file} PROPERTIES OBJECT_DEPENDS "${bitmaps}")

    add_library(${name} MODULE ${arg_SOURCES} ${rc_file} ${GAUGE_SOURCE_DIR}/frame/gauge.def)
    target_link_libraries(${name} PRIVATE gauge_frame ${arg_LIBS})
    target_compile_definitions(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:GAUGE_NAME="${name}">)
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".gau"
        LIBRARY_OUTPUT_DIRECTORY ${PLUGIN_OUTPUT_DIR}/${arg_FOLDER})
endfunction()
