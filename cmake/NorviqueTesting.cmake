# norvique_test_program(<name> LIBS <libraries...>)
# One GoogleTest program made of every *_test.cpp of the calling folder.
function(norvique_test_program name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    if(WIN32)
        # Under Wine, in the tests' prefix (cmake/windows_tests.cmake), in French whatever
        # the caller's LC_ALL.
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
            PROPERTIES FIXTURES_REQUIRED wine_tests ENVIRONMENT_MODIFICATION LC_ALL=unset:)
    else()
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
    endif()
endfunction()
