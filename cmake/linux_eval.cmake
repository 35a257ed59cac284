# The Linux build's norvique-eval, which the Windows one is compared with: the default
# preset's build, configured first where it is not yet.
#   cmake -DSOURCE=<source folder> -DBUILD=<its build folder> -DJOBS=<jobs> -P linux_eval.cmake
if(NOT EXISTS ${BUILD}/build.ninja)
    execute_process(COMMAND ${CMAKE_COMMAND} --preset default -B ${BUILD}
        WORKING_DIRECTORY ${SOURCE} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target norvique-eval -j ${JOBS}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
