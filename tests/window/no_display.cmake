# The program started where there is no display: one French line on its error output and
# status 1, not Qt's abort. Once with no display variable at all, once with a display that
# does not answer.
#   cmake -DPROGRAM=<norvique> -DWORK=<empty folder> -P no_display.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
foreach(display "" ":9876")
    if(display STREQUAL "")
        set(command env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ${PROGRAM})
    else()
        set(command env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=${display} ${PROGRAM})
    endif()
    execute_process(COMMAND ${command} WORKING_DIRECTORY ${WORK}
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
    if(NOT status STREQUAL "1")
        message(FATAL_ERROR "DISPLAY='${display}': status ${status}, said '${err}'")
    endif()
    if(NOT out STREQUAL "" OR NOT err MATCHES "^norvique : une session graphique est nécessaire [^\n]*\n$")
        message(FATAL_ERROR "DISPLAY='${display}': expected one French line, got '${out}' '${err}'")
    endif()
    file(GLOB left ${WORK}/*)
    if(left)
        message(FATAL_ERROR "DISPLAY='${display}': the program left ${left}")
    endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
