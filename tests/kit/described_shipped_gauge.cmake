# A shipped gauge from its description: the description and the gauge's own
# art in a folder, built with panelhost build through the gauge kit the shipped
# plug-ins are built with, give the shipped plug-in byte for byte.
foreach(variable PANELHOST GAUGE DESCRIPTION SOURCE_DIR PLUGIN_DIR SCRATCH_DIR)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} not set")
    endif()
endforeach()
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")

file(REMOVE_RECURSE ${SCRATCH_DIR})
file(MAKE_DIRECTORY ${SCRATCH_DIR})
file(COPY ${DESCRIPTION} DESTINATION ${SCRATCH_DIR})
file(GLOB art ${SOURCE_DIR}/art/${GAUGE}/*.bmp)
file(COPY ${art} DESTINATION ${SCRATCH_DIR})

execute_process(COMMAND ${emulator} ${PANELHOST} build ${GAUGE}.toml --kit ${SOURCE_DIR} --keep work
    WORKING_DIRECTORY ${SCRATCH_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "panelhost build ${GAUGE}.toml: exit ${status}\n${out}${err}")
endif()
file(SHA256 ${SCRATCH_DIR}/${GAUGE}.gau described)
file(SHA256 ${PLUGIN_DIR}/gauges/${GAUGE}.gau shipped)
if(NOT described STREQUAL shipped)
    message(FATAL_ERROR "${GAUGE}.gau built from its description differs from the shipped one; the generated "
        "source is ${SCRATCH_DIR}/work/${GAUGE}/${GAUGE}.cpp")
endif()
file(REMOVE_RECURSE ${SCRATCH_DIR})
