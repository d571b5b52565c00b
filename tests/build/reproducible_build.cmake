# Builds the plug-ins a second time in a scratch directory and compares every
# plug-in byte for byte with the first build.
foreach(variable SOURCE_DIR PLUGIN_DIR SCRATCH_DIR)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} not set")
    endif()
endforeach()

file(REMOVE_RECURSE ${SCRATCH_DIR})
execute_process(
    COMMAND ${CMAKE_COMMAND} -G Ninja -S ${SOURCE_DIR}/cmake/plugins -B ${SCRATCH_DIR}
        -DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release
        -DGAUGE_SOURCE_DIR=${SOURCE_DIR}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${SCRATCH_DIR} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

file(GLOB first RELATIVE ${PLUGIN_DIR}/gauges ${PLUGIN_DIR}/gauges/*.gau)
file(GLOB second RELATIVE ${SCRATCH_DIR}/gauges ${SCRATCH_DIR}/gauges/*.gau)
if(NOT first STREQUAL second)
    message(FATAL_ERROR "the two builds made different plug-ins:\n${first}\n${second}")
endif()
foreach(gauge IN LISTS first)
    file(SHA256 ${PLUGIN_DIR}/gauges/${gauge} first_hash)
    file(SHA256 ${SCRATCH_DIR}/gauges/${gauge} second_hash)
    if(NOT first_hash STREQUAL second_hash)
        message(FATAL_ERROR "${gauge} differs between two builds")
    endif()
endforeach()
list(LENGTH first count)
message(STATUS "${count} plug-ins identical in two builds")
file(REMOVE_RECURSE ${SCRATCH_DIR})
