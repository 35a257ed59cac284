# What differs between the Windows packages, read by cpack for each of them: the zip holds
# the portable folder with its LISEZMOI.txt; the setup program installs the programs alone,
# into norvique-setup.exe unless NORVIQUE_SETUP_FILE_NAME names another (an older version's,
# for the upgrade test).
if(CPACK_GENERATOR STREQUAL "NSIS")
    set(CPACK_MONOLITHIC_INSTALL ON)
    if(NOT NORVIQUE_SETUP_FILE_NAME)
        set(NORVIQUE_SETUP_FILE_NAME norvique-setup)
    endif()
    set(CPACK_PACKAGE_FILE_NAME ${NORVIQUE_SETUP_FILE_NAME})
endif()
