# The fuzzers: native clang, whose libFuzzer and sanitizer runtimes come from
# Debian's libclang-rt-14-dev.
set(CMAKE_CXX_COMPILER clang++)
