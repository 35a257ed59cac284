# The licences of the parts the programs are built from, as the Debian packages of the
# build's libraries state them (their copyright files): GMP and MPFR (LGPL-3.0, linked as
# shared libraries), RE2 (BSD-3-Clause, linked in), Qt (LGPL-3.0, shared) and the compiler's
# runtime (GPL-3.0 with its runtime library exception). The Windows build is made from
# Debian's sources of the same libraries, and its compiler's runtime is mingw-w64's.
#   NORVIQUE_LICENCE_PARTS     "title:Debian package" for each part
#   norvique_licence_text(PART TITLE_VARIABLE TEXT_VARIABLE)
#   norvique_windows_licences(FOLDER PARTS...)   the LICENCES folder of the Windows package
set(NORVIQUE_LICENCE_PARTS "GMP:libgmp10" "MPFR:libmpfr6" "RE2:libre2-9" "Qt:libqt6core6")
if(WIN32)
    list(APPEND NORVIQUE_LICENCE_PARTS "GCC runtime:gcc-mingw-w64-x86-64-posix-runtime"
        "MinGW-w64 runtime:mingw-w64-x86-64-dev")
else()
    list(APPEND NORVIQUE_LICENCE_PARTS "GCC runtime:libgcc-s1")
endif()
# The complete texts the parts' terms name, in /usr/share/common-licenses.
set(NORVIQUE_LICENCE_TEXTS LGPL-3 GPL-3)

function(norvique_licence_text part title_variable text_variable)
    string(REPLACE ":" ";" part "${part}")
    list(GET part 0 title)
    list(GET part 1 package)
    set(source /usr/share/doc/${package}/copyright)
    if(NOT EXISTS ${source})
        message(FATAL_ERROR "the licence of ${title} is not at ${source} (apt-get install ${package})")
    endif()
    file(READ ${source} text)
    set(${title_variable} "${title} (Debian package ${package})" PARENT_SCOPE)
    set(${text_variable} "${text}" PARENT_SCOPE)
endfunction()

# One text file for each part, named by its title, the complete texts beside them, and
# Norvique's own terms, which say which file is whose (packaging/windows/LICENCES.txt.in);
# with Windows' line ends, for Notepad.
function(norvique_windows_licences folder)
    file(REMOVE_RECURSE ${folder})
    set(NORVIQUE_LICENCE_LIST "")
    foreach(part IN LISTS ARGN)
        norvique_licence_text(${part} title text)
        string(REGEX REPLACE " \\(.*" "" name "${title}")
        string(REPLACE " " "-" name "${name}")
        string(APPEND NORVIQUE_LICENCE_LIST "    ${name}.txt    ${title}\n")
        norvique_write_windows_text(${folder}/${name}.txt "${text}")
    endforeach()
    foreach(licence IN LISTS NORVIQUE_LICENCE_TEXTS)
        file(READ /usr/share/common-licenses/${licence} text)
        norvique_write_windows_text(${folder}/${licence}.txt "${text}")
    endforeach()
    file(READ ${PROJECT_SOURCE_DIR}/packaging/windows/LICENCES.txt.in text)
    string(CONFIGURE "${text}" text @ONLY)
    norvique_write_windows_text(${folder}/Norvique.txt "${text}")
endfunction()
function(norvique_write_windows_text file text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${file} "${text}")
endfunction()
