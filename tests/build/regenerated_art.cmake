# Builds the art generator natively, draws every bitmap into a scratch
# directory and compares the result with the checked-in art, byte for byte.
foreach(variable SOURCE_DIR SCRATCH_DIR)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} not set")
    endif()
endforeach()

file(REMOVE_RECURSE ${SCRATCH_DIR}/art)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tools/artgen -B ${SCRATCH_DIR}/build
    -DCMAKE_BUILD_TYPE=Release OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${SCRATCH_DIR}/build --parallel OUTPUT_QUIET
    COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${SCRATCH_DIR}/build/artgen ${SCRATCH_DIR}/art COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND diff -rq ${SOURCE_DIR}/art ${SCRATCH_DIR}/art RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
    message(FATAL_ERROR "the checked-in art differs from what tools/artgen draws; run tools/artgen/regenerate.sh")
endif()
