# Part of the Windows package's install (cmake/windows_package.cmake sets the variables
# below): every program and plugin in the package must start on a bare Windows, so each DLL
# it imports is either one of Windows' own or copied into the package, and so on for the
# DLLs copied. They are looked for among GMP's and MPFR's, Qt's and the compiler's runtime
# DLLs; an import that is neither fails the install. norvique-eval.exe has RE2 and the C++
# runtime linked in: it may import Windows' DLLs, GMP's and MPFR's only (and the thread
# library, through MPFR). Debugging symbols then stay in the build folder.
#   NORVIQUE_HOST              the cross tools' prefix (x86_64-w64-mingw32)
#   NORVIQUE_RUNTIME_DIRS      where the DLLs to ship are
#   NORVIQUE_SYSTEM_DLLS       a regular expression of Windows' own DLLs (lower case)
set(folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

function(norvique_imports file variable)
    execute_process(COMMAND ${NORVIQUE_HOST}-objdump -p ${file} OUTPUT_VARIABLE dump
        COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
    list(TRANSFORM lines REPLACE "^DLL Name: " "")
    set(${variable} ${lines} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE pending ${folder}/*.exe ${folder}/*.dll)
set(bad "")
while(pending)
    list(POP_FRONT pending file)
    norvique_imports(${file} dlls)
    foreach(dll IN LISTS dlls)
        string(TOLOWER ${dll} lower)
        if(lower MATCHES "${NORVIQUE_SYSTEM_DLLS}" OR EXISTS ${folder}/${dll})
            continue()
        endif()
        set(found "")
        foreach(dir IN LISTS NORVIQUE_RUNTIME_DIRS)
            if(EXISTS ${dir}/${dll})
                set(found ${dir}/${dll})
                break()
            endif()
        endforeach()
        if(NOT found)
            get_filename_component(name ${file} NAME)
            list(APPEND bad "${name} imports ${dll}, neither a Windows DLL nor one to ship")
            continue()
        endif()
        file(COPY ${found} DESTINATION ${folder})
        list(APPEND pending ${folder}/${dll})
    endforeach()
endwhile()
if(bad)
    list(JOIN bad "\n" bad)
    message(FATAL_ERROR "${bad}")
endif()

foreach(name norvique-eval.exe libgmp-10.dll libmpfr-6.dll libwinpthread-1.dll)
    norvique_imports(${folder}/${name} dlls)
    foreach(dll IN LISTS dlls)
        string(TOLOWER ${dll} lower)
        if(NOT lower MATCHES "${NORVIQUE_SYSTEM_DLLS}"
                AND NOT lower MATCHES "^(libgmp-10|libmpfr-6|libwinpthread-1)\\.dll$")
            message(FATAL_ERROR "${name} imports ${dll}, which is neither Windows' own nor "
                "GMP's, MPFR's or the thread library's")
        endif()
    endforeach()
endforeach()

file(GLOB_RECURSE shipped ${folder}/*.exe ${folder}/*.dll)
execute_process(COMMAND ${NORVIQUE_HOST}-strip --strip-unneeded ${shipped}
    COMMAND_ERROR_IS_FATAL ANY)
