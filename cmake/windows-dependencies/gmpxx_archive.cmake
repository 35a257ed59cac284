# GMP's C++ part (the stream operators, which no program uses) as an archive instead of a
# DLL: a DLL of it would bring the C++ runtime as a DLL into programs that carry their own.
# gmp.h declares its functions as the DLL's imports, so the archive also holds, for each of
# them, the pointer (__imp_) that a caller reaches them through.
#   cmake -DBUILD=<GMP's build folder> -DPREFIX=<install prefix> -DHOST=<triplet> -P this
file(REMOVE ${PREFIX}/bin/libgmpxx-4.dll ${PREFIX}/lib/libgmpxx.dll.a ${PREFIX}/lib/libgmpxx.la)
file(GLOB objects ${BUILD}/cxx/.libs/*.o)
execute_process(COMMAND ${HOST}-nm --defined-only -g ${objects} OUTPUT_VARIABLE symbols
    COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(names "")
foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-fA-F]+ T (.+)$")
        list(APPEND names ${CMAKE_MATCH_1})
    endif()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
set(assembly "    .section .rdata,\"dr\"\n")
foreach(name IN LISTS names)
    string(APPEND assembly ".globl __imp_${name}\n__imp_${name}:\n    .quad ${name}\n")
endforeach()
file(WRITE ${BUILD}/cxx/imports.s "${assembly}")
execute_process(COMMAND ${HOST}-gcc-posix -c ${BUILD}/cxx/imports.s -o ${BUILD}/cxx/imports.o
    COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${PREFIX}/lib/libgmpxx.a)
execute_process(COMMAND ${HOST}-gcc-ar-posix rcs ${PREFIX}/lib/libgmpxx.a ${objects}
    ${BUILD}/cxx/imports.o COMMAND_ERROR_IS_FATAL ANY)
