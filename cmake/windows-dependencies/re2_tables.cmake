# RE2's generated tables, which Debian's source leaves out, made as Debian's own build makes
# them: from the unicode-data package, with Debian's Python (which has the six module).
function(make_table script interpreter output)
    set(size 0)
    if(EXISTS ${SOURCE}/re2/${output})
        file(SIZE ${SOURCE}/re2/${output} size)
    endif()
    if(size EQUAL 0)
        execute_process(COMMAND ${interpreter} ${script} WORKING_DIRECTORY ${SOURCE}/re2
            OUTPUT_FILE ${SOURCE}/re2/${output} RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            file(REMOVE ${SOURCE}/re2/${output})
            message(FATAL_ERROR "${script} failed: ${status}")
        endif()
    endif()
endfunction()
make_table(make_perl_groups.pl perl perl_groups.cc)
make_table(make_unicode_casefold.py /usr/bin/python3 unicode_casefold.cc)
make_table(make_unicode_groups.py /usr/bin/python3 unicode_groups.cc)
