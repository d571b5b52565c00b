# Gauges described from nothing, from the installed bundle alone: an oil
# temperature dial, a beacon switch and a flap drum (tests/kit/described/),
# each a short description and a few PNG pictures, built with panelhost build against the
# bundle's kit, linted clean, drawn at several values and clicked, as built and as described. A mistake in
# a description is one line at its line, and nothing is written.
foreach(variable BUILD_DIR SOURCE_DIR SCRATCH_DIR)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} not set")
    endif()
endforeach()

file(REMOVE_RECURSE ${SCRATCH_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${SCRATCH_DIR}/dist
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
set(panelhost ${SCRATCH_DIR}/dist/bin/panelhost)
file(COPY ${SOURCE_DIR}/tests/kit/described/ DESTINATION ${SCRATCH_DIR}/work)

# Runs panelhost in `folder`; `expected` is its exit status.
function(panelhost folder expected)
    execute_process(COMMAND ${panelhost} ${ARGN} WORKING_DIRECTORY ${folder}
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status STREQUAL expected)
        string(REPLACE ";" " " shown "${ARGN}")
        message(FATAL_ERROR "panelhost ${shown} (in ${folder}): exit ${status}, not ${expected}\n${out}${err}")
    endif()
    set(output "${out}${err}" PARENT_SCOPE)
endfunction()

foreach(gauge oil_temp beacon_switch flap_drum)
    set(folder ${SCRATCH_DIR}/work/${gauge})
    panelhost(${folder} 0 build ${gauge}.toml --keep kept)
    panelhost(${folder} 0 lint --strict ${gauge}.gau)
    if(NOT output MATCHES "0 errors, 0 warnings")
        message(FATAL_ERROR "${gauge}.gau does not lint clean:\n${output}")
    endif()
    # Built again in the same folder: the same plug-in.
    file(SHA256 ${folder}/${gauge}.gau first)
    panelhost(${folder} 0 build ${gauge}.toml --keep kept -o again.gau)
    file(SHA256 ${folder}/again.gau again)
    if(NOT first STREQUAL again)
        message(FATAL_ERROR "${gauge}.toml built twice gave two different plug-ins")
    endif()
endforeach()

# The needle follows the oil temperature (token 3000, degrees Rankine): the
# same value draws the same picture, other values others.
set(dial ${SCRATCH_DIR}/work/oil_temp)
foreach(case "cold;459.67" "warm;559.67" "again;559.67" "hot;609.67")
    list(GET case 0 picture)
    list(GET case 1 rankine)
    panelhost(${dial} 0 render oil_temp.gau --set 3000=${rankine} -o ${picture}.png)
    file(SHA256 ${dial}/${picture}.png ${picture})
endforeach()
if(NOT warm STREQUAL again OR cold STREQUAL warm OR warm STREQUAL hot OR cold STREQUAL hot)
    message(FATAL_ERROR "the oil temperature needle does not follow token 3000: 0, 100, 100 and 150 F drew "
        "${cold}, ${warm}, ${again}, ${hot}")
endif()

# A description goes where a gauge file goes: lint reads it, render builds it first, the same picture.
panelhost(${dial} 0 lint --strict oil_temp.toml)
panelhost(${dial} 0 render oil_temp.toml --set 3000=559.67 -o direct.png)
file(SHA256 ${dial}/direct.png direct)
if(NOT direct STREQUAL warm)
    message(FATAL_ERROR "render oil_temp.toml does not draw what render oil_temp.gau draws")
endif()

# The drum's strip and its lamp follow the flaps.
set(drum ${SCRATCH_DIR}/work/flap_drum)
foreach(case "up;0" "down;40" "again;40")
    list(GET case 0 picture)
    list(GET case 1 flaps)
    panelhost(${drum} 0 render flap_drum.gau --set flaps=${flaps} -o ${picture}.png)
    file(SHA256 ${drum}/${picture}.png ${picture})
endforeach()
if(NOT down STREQUAL again OR up STREQUAL down)
    message(FATAL_ERROR "the flap drum does not follow flaps: 0, 40 and 40 drew ${up}, ${down}, ${again}")
endif()

# A click on the switch's upper half sends the toggle with its sound; the
# simulation turns the beacon on and the lever shows it.
set(switch ${SCRATCH_DIR}/work/beacon_switch)
panelhost(${switch} 0 render beacon_switch.gau -o off.png)
panelhost(${switch} 0 click beacon_switch.toml 30 20 -o on.png)
foreach(said "key event 66239 light.beacon.toggle \\(value 0\\)" "PlaySoundA \"sound\\\\click.wav\""
        "variable 368 light.beacon: off -> on" "shows frame 0 -> frame 1")
    if(NOT output MATCHES "${said}")
        message(FATAL_ERROR "the click on the beacon switch does not say '${said}':\n${output}")
    endif()
endforeach()
file(SHA256 ${switch}/off.png off)
file(SHA256 ${switch}/on.png on)
if(off STREQUAL on)
    message(FATAL_ERROR "the beacon switch's lever did not move when clicked")
endif()

# A mistake: one line naming the description's line, exit 1, no plug-in.
file(READ ${dial}/oil_temp.toml text)
string(REPLACE "variable = 3000" "variable = \"oil\"" text "${text}")
file(WRITE ${dial}/broken.toml "${text}")
panelhost(${dial} 1 build broken.toml -o broken.gau)
if(NOT output MATCHES "^panelhost: broken.toml:18: no variable is called 'oil'[^\n]*\n$")
    message(FATAL_ERROR "a description naming an unknown variable is not one line at its line:\n${output}")
endif()
if(EXISTS ${dial}/broken.gau)
    message(FATAL_ERROR "a description with a mistake left a plug-in")
endif()
panelhost(${dial} 1 lint broken.toml)
if(NOT output MATCHES "^broken.toml:18: error: no variable is called 'oil'[^\n]*[[]description[]]\n")
    message(FATAL_ERROR "lint does not say the description's mistake at its line:\n${output}")
endif()
file(REMOVE_RECURSE ${SCRATCH_DIR})
