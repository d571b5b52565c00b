# A gauge of one's own from the bundle alone: the bundle installed and moved to
# a scratch folder, `panelhost new gauge` for every kind, each built with the
# author's two commands against the bundle's kit, linted, and drawn by its
# scenario; the dial's needle moves with its variable; names and folders that
# must be refused are.
foreach(variable BUILD_DIR SOURCE_DIR SCRATCH_DIR)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} not set")
    endif()
endforeach()

file(REMOVE_RECURSE ${SCRATCH_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${SCRATCH_DIR}/installed
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(RENAME ${SCRATCH_DIR}/installed ${SCRATCH_DIR}/dist)
set(panelhost ${SCRATCH_DIR}/dist/bin/panelhost)
file(MAKE_DIRECTORY ${SCRATCH_DIR}/work)

# The kit stands alone: nothing in it leads back into the source tree.
file(GLOB_RECURSE kit_files ${SCRATCH_DIR}/dist/kit/*)
foreach(file IN LISTS kit_files)
    file(READ ${file} text)
    string(FIND "${text}" "${SOURCE_DIR}" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "${file} names the source tree, ${SOURCE_DIR}")
    endif()
endforeach()

# Runs a command in `folder`; `expected` is its exit status.
function(run folder expected)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${folder}
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status STREQUAL expected)
        string(REPLACE ";" " " shown "${ARGN}")
        message(FATAL_ERROR "${shown} (in ${folder}): exit ${status}, not ${expected}\n${out}${err}")
    endif()
    set(output "${out}${err}" PARENT_SCOPE)
endfunction()

function(new_gauge name kind)
    run(${SCRATCH_DIR}/work 0 ${panelhost} new gauge ${name} --like ${kind})
    set(folder ${SCRATCH_DIR}/work/${name})
    run(${folder} 0 ${CMAKE_COMMAND} -S . -B build)
    run(${folder} 0 ${CMAKE_COMMAND} --build build)
    run(${folder} 0 ${panelhost} lint --strict build/gauges/${name}.gau)
    if(NOT output MATCHES "0 errors, 0 warnings")
        message(FATAL_ERROR "${name} (${kind}) does not lint clean:\n${output}")
    endif()
    run(${folder} 0 ${panelhost} render build/gauges/${name}.gau --scenario scenario.json)
endfunction()

foreach(kind dial fuel switch lever icon radio)
    new_gauge(new_${kind} ${kind})
endforeach()

# The dial's needle follows its variable: the same value draws the same
# picture, another value another.
set(dial ${SCRATCH_DIR}/work/new_dial)
foreach(case "low;1000" "again;1000" "high;2500")
    list(GET case 0 picture)
    list(GET case 1 rpm)
    run(${dial} 0 ${panelhost} render build/gauges/new_dial.gau --set rpm1=${rpm} -o ${picture}.png)
endforeach()
file(SHA256 ${dial}/low.png low)
file(SHA256 ${dial}/again.png again)
file(SHA256 ${dial}/high.png high)
if(NOT low STREQUAL again OR low STREQUAL high)
    message(FATAL_ERROR "the dial's needle does not follow rpm1: 1000 twice and 2500 drew ${low}, ${again}, ${high}")
endif()

# Refused with a reason, leaving the folder as it was: a name that is no gauge
# name, a name Windows keeps for a device, a folder that is not empty, no folder.
run(${SCRATCH_DIR}/work 2 ${panelhost} new gauge oil-temp --like dial)
run(${SCRATCH_DIR}/work 2 ${panelhost} new gauge Aux --like icon)
file(GLOB_RECURSE before_files ${dial}/*)
file(SHA256 ${dial}/new_dial.cpp before)
run(${SCRATCH_DIR}/work 2 ${panelhost} new gauge new_dial --like radio)
run(${SCRATCH_DIR}/work 2 ${panelhost} new gauge other --like radio -o new_dial)
file(GLOB_RECURSE after_files ${dial}/*)
file(SHA256 ${dial}/new_dial.cpp after)
if(NOT before_files STREQUAL after_files OR NOT before STREQUAL after)
    message(FATAL_ERROR "a refused new gauge changed the folder it was refused")
endif()
execute_process(COMMAND ${panelhost} new gauge nowhere --like dial -o "" WORKING_DIRECTORY ${SCRATCH_DIR}/work
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL 2 OR EXISTS ${SCRATCH_DIR}/work/nowhere.cpp)
    message(FATAL_ERROR "new gauge -o \"\" was not refused: exit ${status}")
endif()
# A folder that cannot be written whole is not left half written: here the
# file system takes the folder's name but not the temporary name of its source.
string(REPEAT "g" 245 long_name)
run(${SCRATCH_DIR}/work 1 ${panelhost} new gauge ${long_name} --like icon)
if(EXISTS ${SCRATCH_DIR}/work/${long_name})
    message(FATAL_ERROR "a new gauge that failed left its folder half written")
endif()
# An empty folder is taken.
file(MAKE_DIRECTORY ${SCRATCH_DIR}/work/empty)
run(${SCRATCH_DIR}/work 0 ${panelhost} new gauge in_empty --like icon -o empty)
if(NOT EXISTS ${SCRATCH_DIR}/work/empty/in_empty.cpp)
    message(FATAL_ERROR "new gauge -o an empty folder wrote nothing there")
endif()
file(REMOVE_RECURSE ${SCRATCH_DIR})
