# The Windows build's tests under Wine, beside the test programs, which run in the tests'
# Wine prefix (tests/windows/wine.py; this file is read before they are defined):
#   windows.package       the zip's programs: version information, manifest, icon, licences,
#                         no build path in any shipped file (tests/windows/package.py)
#   windows.eval.linux    norvique-eval.exe against the Linux build's norvique-eval
#   windows.eval.console  norvique-eval.exe in a console (tests/windows/console.py)
#   windows.journeys      the window, unpacked from the zip, on a throw-away X display
#   windows.setup         the setup program: install over an older version, a start from
#                         its shortcut, uninstall (tests/windows/setup.py)
# The packages are the build's (the build preset windows makes them). Each Wine prefix is
# made afresh by a fixture before its tests and removed after them.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(windows_tests ${CMAKE_SOURCE_DIR}/tests/windows)
set(wine ${Python3_EXECUTABLE} ${windows_tests}/wine.py)
set(prefixes ${CMAKE_BINARY_DIR}/wine)
set(screenshots ${CMAKE_BINARY_DIR}/shots)
set(zip ${CMAKE_BINARY_DIR}/norvique-windows.zip)
set(python_environment PYTHONDONTWRITEBYTECODE=1)

# The test programs find GMP's, MPFR's and the thread library's DLLs in the system folder
# (the package's programs have them beside them); the window's tests get a stand-in editor
# where the window starts Notepad from.
set(tests_prefix ${prefixes}/tests)
set(tests_prefix_options --dll ${NORVIQUE_WINDOWS_PREFIX}/bin/libgmp-10.dll
    --dll ${NORVIQUE_WINDOWS_PREFIX}/bin/libmpfr-6.dll
    --dll /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll)
if(NORVIQUE_BUILD_WINDOW)
    list(APPEND tests_prefix_options --notepad ${CMAKE_BINARY_DIR}/tests/window/notepad.exe)
endif()
# Read before the test programs are defined: each takes its emulator from here.
set(CMAKE_CROSSCOMPILING_EMULATOR ${wine} run ${tests_prefix} ${tests_prefix_options} --)

function(norvique_wine_fixture name prefix)
    add_test(NAME windows.wine.${name}.prepare
        COMMAND ${wine} prepare ${prefix} ${ARGN})
    add_test(NAME windows.wine.${name}.stop COMMAND ${wine} stop ${prefix})
    set_tests_properties(windows.wine.${name}.prepare PROPERTIES FIXTURES_SETUP wine_${name}
        LABELS windows)
    set_tests_properties(windows.wine.${name}.stop PROPERTIES FIXTURES_CLEANUP wine_${name}
        LABELS windows)
endfunction()
norvique_wine_fixture(tests ${tests_prefix} ${tests_prefix_options})

add_test(NAME windows.package COMMAND ${Python3_EXECUTABLE} ${windows_tests}/package.py
    ${zip} ${PROJECT_VERSION} ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${NORVIQUE_WINDOWS_CACHE})

# The Linux build's norvique-eval, from the default preset's build folder (configured there
# if it is not yet), built with the Windows build.
set(NORVIQUE_LINUX_BUILD ${CMAKE_SOURCE_DIR}/build CACHE PATH
    "The Linux build whose norvique-eval the Windows one is compared with")
add_custom_target(linux-norvique-eval ALL
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DBUILD=${NORVIQUE_LINUX_BUILD}
        -DJOBS=${NORVIQUE_WINDOWS_JOBS}
        -P ${CMAKE_SOURCE_DIR}/cmake/linux_eval.cmake
    USES_TERMINAL VERBATIM)
add_test(NAME windows.eval.linux
    COMMAND ${wine} run ${tests_prefix} ${tests_prefix_options} --
        ${Python3_EXECUTABLE} ${windows_tests}/compare_eval.py $<TARGET_FILE:norvique-eval>
        ${NORVIQUE_LINUX_BUILD}/norvique-eval ${CMAKE_BINARY_DIR}/eval-check ${CMAKE_SOURCE_DIR})
add_test(NAME windows.eval.console
    COMMAND ${wine} run ${tests_prefix} ${tests_prefix_options} --
        ${Python3_EXECUTABLE} ${windows_tests}/console.py $<TARGET_FILE:norvique-eval>)
set_tests_properties(windows.eval.linux windows.eval.console PROPERTIES
    FIXTURES_REQUIRED wine_tests)
set_tests_properties(windows.package windows.eval.linux windows.eval.console PROPERTIES
    LABELS windows ENVIRONMENT ${python_environment})

if(TARGET norvique)
    # norvique.exe as unpacked from the zip; the screenshots stay in shots/ for a person to
    # look at. One journey runs under a system whose code page is UTF-8 (65001): Wine gives
    # it to a locale without an ANSI code page, Hindi's (scripts/windows makes it).
    set(unpacked ${CMAKE_BINARY_DIR}/unpacked)
    file(WRITE ${CMAKE_BINARY_DIR}/unpack.cmake "file(REMOVE_RECURSE ${unpacked})
file(ARCHIVE_EXTRACT INPUT ${zip} DESTINATION ${unpacked})\n")
    add_test(NAME windows.journeys.unpack COMMAND ${CMAKE_COMMAND} -P ${CMAKE_BINARY_DIR}/unpack.cmake)
    set_tests_properties(windows.journeys.unpack PROPERTIES FIXTURES_SETUP unpacked
        LABELS windows)
    norvique_wine_fixture(desktop ${prefixes}/desktop)
    add_test(NAME windows.journeys
        COMMAND ${wine} exec ${prefixes}/desktop -- ${Python3_EXECUTABLE}
            ${windows_tests}/journeys.py ${unpacked}/Norvique ${screenshots})
    set_tests_properties(windows.journeys PROPERTIES FIXTURES_REQUIRED "unpacked;wine_desktop"
        ENVIRONMENT "${python_environment};NORVIQUE_UTF8_SYSTEM_LOCALE=hi_IN.UTF-8;NORVIQUE_INFO_HOST=${info_host}")

    # Installed over an older version (the same files under an older version number, as an
    # upgrade meets them), started from its shortcut, then uninstalled, in a prefix of its
    # own.
    set(older_version 0.9.0)
    set(setup_check ${CMAKE_BINARY_DIR}/setup-check)
    add_test(NAME windows.setup.older
        COMMAND ${CMAKE_CPACK_COMMAND} -G NSIS --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
            -D CPACK_PACKAGE_VERSION=${older_version}
            -D NORVIQUE_SETUP_FILE_NAME=norvique-setup-${older_version} -B ${setup_check})
    set_tests_properties(windows.setup.older PROPERTIES FIXTURES_SETUP older_setup
        LABELS windows)
    norvique_wine_fixture(setup ${prefixes}/setup)
    add_test(NAME windows.setup
        COMMAND ${wine} exec ${prefixes}/setup -- ${Python3_EXECUTABLE}
            ${windows_tests}/setup.py ${CMAKE_BINARY_DIR}/norvique-setup.exe ${PROJECT_VERSION}
            ${setup_check}/norvique-setup-${older_version}.exe ${older_version} ${screenshots})
    set_tests_properties(windows.setup PROPERTIES
        FIXTURES_REQUIRED "older_setup;wine_setup" ENVIRONMENT ${python_environment})
    # Each on a desktop of its own, one at a time.
    set_tests_properties(windows.journeys windows.setup PROPERTIES LABELS windows
        RESOURCE_LOCK desktop)
endif()
