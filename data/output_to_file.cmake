# cmake -DCOMMAND=program;arguments... -DOUTPUT=FILE -P output_to_file.cmake: runs the command with its standard
# output written to FILE (build steps cannot redirect portably); a failure fails the build.
execute_process(COMMAND ${COMMAND} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE failed)
if(failed)
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "${COMMAND} failed: ${failed}")
endif()
