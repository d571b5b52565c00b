# Where the kernel cannot run 32-bit programs, run them under qemu user-mode
# emulation. PANELHOST_EMULATOR is what goes in front of a built program in
# custom commands, tests and scripts: empty where programs run natively.
# CMake prepends CMAKE_CROSSCOMPILING_EMULATOR to tests and test discovery.
option(PANELHOST_FORCE_EMULATOR "run the 32-bit programs under qemu-i386 even where they run natively" OFF)

try_compile(native_probe_built ${CMAKE_BINARY_DIR}/native_probe
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/native_probe.cpp
    COPY_FILE ${CMAKE_BINARY_DIR}/native_probe/probe)
if(NOT native_probe_built)
    message(FATAL_ERROR "cannot build 32-bit programs: is g++-multilib installed?")
endif()
execute_process(COMMAND ${CMAKE_BINARY_DIR}/native_probe/probe RESULT_VARIABLE native_probe_result
    OUTPUT_QUIET ERROR_QUIET)

# The smoke test runs the workbench under qemu-i386 on every machine.
find_program(QEMU_I386 qemu-i386 REQUIRED)
if(native_probe_result EQUAL 0 AND NOT PANELHOST_FORCE_EMULATOR)
    set(PANELHOST_EMULATOR "")
    message(STATUS "32-bit programs run natively")
else()
    set(PANELHOST_EMULATOR ${QEMU_I386} -L /)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PANELHOST_EMULATOR})
    message(STATUS "32-bit programs run under ${QEMU_I386}")
endif()
