# The host's rooms, bottom first: a file may include from its own room and the
# rooms below it, never from a room above. The execution room (what runs inside
# a runner process) is included by no other room, so nothing of it can reach
# the workbench.
if(NOT DEFINED HOST_DIR)
    message(FATAL_ERROR "HOST_DIR not set")
endif()

set(rooms reader checks runner execution drawing panel making live commands bundle)
set(only_itself execution)
set(failures "")
foreach(room IN LISTS rooms)
    list(FIND rooms ${room} level)
    file(GLOB_RECURSE sources ${HOST_DIR}/${room}/*.h ${HOST_DIR}/${room}/*.cpp)
    foreach(source IN LISTS sources)
        file(STRINGS ${source} includes REGEX "^#include \"host/")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^#include \"host/([^/]+)/.*" "\\1" included ${line})
            list(FIND rooms ${included} included_level)
            list(FIND only_itself ${included} private_room)
            if(included_level EQUAL -1 OR included_level GREATER level
               OR (NOT private_room EQUAL -1 AND NOT included STREQUAL room))
                file(RELATIVE_PATH shown ${HOST_DIR} ${source})
                string(APPEND failures "\n  host/${shown}: ${line}")
            endif()
        endforeach()
    endforeach()
endforeach()
if(failures)
    message(FATAL_ERROR "includes that run back up a room, into the execution room or outside the rooms:${failures}")
endif()
