# Where the kernel cannot run 32-bit programs, run them under qemu user-mode
# emulation; CMake then prepends the emulator to tests and test discovery.
try_compile(native_probe_built ${CMAKE_BINARY_DIR}/native_probe
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/native_probe.cpp
    COPY_FILE ${CMAKE_BINARY_DIR}/native_probe/probe)
if(NOT native_probe_built)
    message(FATAL_ERROR "cannot build 32-bit programs: is g++-multilib installed?")
endif()
execute_process(COMMAND ${CMAKE_BINARY_DIR}/native_probe/probe RESULT_VARIABLE native_probe_result
    OUTPUT_QUIET ERROR_QUIET)
if(native_probe_result EQUAL 0)
    set(PANELHOST_EMULATOR "")
else()
    find_program(QEMU_I386 qemu-i386 REQUIRED)
    set(PANELHOST_EMULATOR ${QEMU_I386} -L /)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PANELHOST_EMULATOR})
endif()
message(STATUS "32-bit programs run ${PANELHOST_EMULATOR}")
