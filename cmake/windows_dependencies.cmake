# The Windows build's libraries, built before the calculator's configure step looks for
# them: the project cmake/windows-dependencies builds each one from its Debian source
# package into ${NORVIQUE_WINDOWS_CACHE}/prefix, or finds it up to date (its stamps, in
# ${NORVIQUE_WINDOWS_CACHE}/dependencies, say so) in a second or two.
set(NORVIQUE_WINDOWS_CACHE ${NORVIQUE_WINDOWS_CACHE} CACHE PATH
    "The Windows libraries' sources, builds and prefix" FORCE)
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
if(cores GREATER 8)
    set(cores 8)
endif()
set(NORVIQUE_WINDOWS_JOBS ${cores} CACHE STRING "The jobs of each Windows library's build")

set(dependencies ${NORVIQUE_WINDOWS_CACHE}/dependencies)
set(gtest OFF)
if(NORVIQUE_BUILD_TESTS)
    set(gtest ON)
endif()
message(STATUS "Windows libraries: ${NORVIQUE_WINDOWS_PREFIX} (built in ${dependencies})")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR}/cmake/windows-dependencies
        -B ${dependencies} -G Ninja
        -DNORVIQUE_WINDOWS_PREFIX=${NORVIQUE_WINDOWS_PREFIX}
        -DNORVIQUE_WINDOWS_SOURCES=${NORVIQUE_WINDOWS_CACHE}/sources
        -DNORVIQUE_WINDOWS_TOOLCHAIN=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake
        -DNORVIQUE_WINDOWS_GTEST=${gtest} -DNORVIQUE_WINDOWS_QT=${NORVIQUE_BUILD_WINDOW}
        -DNORVIQUE_WINDOWS_JOBS=${NORVIQUE_WINDOWS_JOBS}
    OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "The Windows libraries' build could not be configured (${dependencies})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${dependencies} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "A Windows library failed to build: its logs are in ${dependencies}")
endif()
