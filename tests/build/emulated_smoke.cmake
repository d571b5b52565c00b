# The workbench under qemu-i386, whatever the machine runs natively: info,
# render and click of one gauge of each generation, so the emulated way cannot
# rot unseen where the suite runs natively.
foreach(variable QEMU PANELHOST GAUGE_DIR SCRATCH_DIR)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} not set")
    endif()
endforeach()

file(REMOVE_RECURSE ${SCRATCH_DIR})
file(MAKE_DIRECTORY ${SCRATCH_DIR})

function(panelhost)
    execute_process(COMMAND ${QEMU} ${PANELHOST} ${ARGN} WORKING_DIRECTORY ${SCRATCH_DIR}
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "panelhost ${ARGN} under qemu-i386: exit ${status}\n${out}${err}")
    endif()
    set(output "${out}" PARENT_SCOPE)
endfunction()

# Gauge, then a point on one of its click areas.
foreach(case "qelt_bat_mstr;40;60" "oskxpnd;98;77" "vorn_cowl_flap_switch;40;20")
    list(GET case 0 gauge)
    list(GET case 1 x)
    list(GET case 2 y)
    panelhost(info ${GAUGE_DIR}/${gauge}.gau --json)
    if(NOT output MATCHES "\"name\": \"${gauge}\"")
        message(FATAL_ERROR "info ${gauge} under qemu-i386 does not describe the gauge:\n${output}")
    endif()
    panelhost(render ${GAUGE_DIR}/${gauge}.gau -o ${gauge}.png)
    panelhost(click ${GAUGE_DIR}/${gauge}.gau ${x} ${y} -o ${gauge}-clicked.png)
    if(NOT output MATCHES "key event")
        message(FATAL_ERROR "click ${gauge} ${x} ${y} under qemu-i386 sent no key event:\n${output}")
    endif()
    foreach(picture ${gauge}.png ${gauge}-clicked.png)
        if(NOT EXISTS ${SCRATCH_DIR}/${picture})
            message(FATAL_ERROR "${picture} not written under qemu-i386")
        endif()
    endforeach()
endforeach()
file(REMOVE_RECURSE ${SCRATCH_DIR})
