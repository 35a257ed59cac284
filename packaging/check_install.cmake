# Installs the build into a fresh prefix and checks that a desktop gets what it needs, and
# that the installed command-line evaluator runs from there.
#   cmake -DBUILD_DIR=<build> -DPREFIX=<empty dir> -DAPP_ID=<id> -P check_install.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${status})")
endif()

foreach(program bin/norvique bin/norvique-eval)
    if(NOT EXISTS ${PREFIX}/${program} OR IS_DIRECTORY ${PREFIX}/${program})
        message(FATAL_ERROR "missing ${program}")
    endif()
    file(GET_RUNTIME_DEPENDENCIES EXECUTABLES ${PREFIX}/${program}
        UNRESOLVED_DEPENDENCIES_VAR unresolved)
    if(unresolved)
        message(FATAL_ERROR "${program} needs libraries that cannot be found: ${unresolved}")
    endif()
endforeach()

file(READ ${PREFIX}/share/applications/norvique.desktop entry)
foreach(line "Name=Norvique" "Exec=norvique --dossier-utilisateur" "Icon=norvique" "Categories=Utility;Calculator;")
    string(FIND "${entry}" "\n${line}\n" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "norvique.desktop lacks the line ${line}")
    endif()
endforeach()

file(READ ${PREFIX}/share/icons/hicolor/scalable/apps/norvique.svg icon)
if(NOT icon MATCHES "<svg[^>]*viewBox=")
    message(FATAL_ERROR "the installed icon is not a scalable SVG image")
endif()

file(READ ${PREFIX}/share/metainfo/${APP_ID}.metainfo.xml metainfo)
foreach(needle "<id>${APP_ID}</id>" "<launchable type=\"desktop-id\">norvique.desktop</launchable>"
        "<release version=\"1.0.0\"")
    string(FIND "${metainfo}" "${needle}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the installed metainfo lacks ${needle}")
    endif()
endforeach()
if(metainfo MATCHES "@[a-z_]+@")
    message(FATAL_ERROR "the installed metainfo holds an unreplaced placeholder")
endif()

# The installed evaluator works from its new place, in an empty folder.
file(MAKE_DIRECTORY ${PREFIX}/run)
execute_process(COMMAND ${PREFIX}/bin/norvique-eval "1,5 + 2" WORKING_DIRECTORY ${PREFIX}/run
    OUTPUT_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out STREQUAL "Résultat : 3.5\n")
    message(FATAL_ERROR "installed norvique-eval said '${out}' (status ${status})")
endif()
file(REMOVE_RECURSE ${PREFIX})
