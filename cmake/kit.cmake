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
