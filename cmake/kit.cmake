# The gauge kit in the bundle, kit/: what every plug-in is built from, laid out
# as in this tree so that kit/cmake/gauge.cmake finds the rest beside it. No
# plug-in's own design, nothing of the tests.
set(kit_sources ${PROJECT_SOURCE_DIR})
# Files dropped from the kit must not linger in it.
install(CODE "file(REMOVE_RECURSE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/kit\")")
install(FILES ${kit_sources}/cmake/gauge.cmake ${kit_sources}/cmake/mingw-i686.cmake DESTINATION kit/cmake)
install(DIRECTORY ${kit_sources}/frame/ DESTINATION kit/frame)
install(DIRECTORY ${kit_sources}/instruments/runtime/ DESTINATION kit/instruments/runtime)
install(DIRECTORY ${kit_sources}/radios/frame/ DESTINATION kit/radios/frame)

# The same beside the program in the build tree, where dist/ has it: building and serving a description finds it.
set(kit_build ${PROJECT_BINARY_DIR}/host/kit)
add_custom_target(kit ALL
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${kit_build}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${kit_build}/cmake
    COMMAND ${CMAKE_COMMAND} -E copy ${kit_sources}/cmake/gauge.cmake ${kit_sources}/cmake/mingw-i686.cmake
        ${kit_build}/cmake
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${kit_sources}/frame ${kit_build}/frame
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${kit_sources}/instruments/runtime ${kit_build}/instruments/runtime
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${kit_sources}/radios/frame ${kit_build}/radios/frame)
