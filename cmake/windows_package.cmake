# The Windows packages, made by CPack from the install rules below (`cpack`, or the build
# preset windows, whose target is `package`):
#   norvique-windows.zip   the portable form: a Norvique folder holding both programs,
#                          exactly the DLLs and plugins they need, the licences, and a
#                          LISEZMOI.txt saying that its files live beside the program
#   norvique-setup.exe     the setup program (NSIS, packaging/windows/NSIS.template.in):
#                          the same files, installed for the user who runs it
# The files: the programs, Qt's platform plugin and the style that draws the controls as
# Windows' own do (Qt looks for its plugins in folders beside the program), Qt's few texts
# in French (the dialogs' buttons; the host's .qm files are those of the same Qt version),
# the licences of every part (cmake/licences.cmake), and the DLLs the programs import
# (cmake/windows_runtime.cmake, which also strips every program and DLL).
include(${CMAKE_SOURCE_DIR}/cmake/licences.cmake)
set(parts ${NORVIQUE_LICENCE_PARTS})
if(NOT NORVIQUE_BUILD_WINDOW)
    list(REMOVE_ITEM parts "Qt:libqt6core6")
endif()
norvique_windows_licences(${CMAKE_BINARY_DIR}/LICENCES ${parts})

set(qt ${NORVIQUE_WINDOWS_PREFIX}/qt)
install(TARGETS norvique-eval RUNTIME DESTINATION . COMPONENT program)
if(NORVIQUE_BUILD_WINDOW)
    install(TARGETS norvique RUNTIME DESTINATION . COMPONENT program)
    install(FILES ${qt}/plugins/platforms/qwindows.dll DESTINATION platforms COMPONENT program)
    install(FILES ${qt}/plugins/styles/qwindowsvistastyle.dll DESTINATION styles
        COMPONENT program)
    install(FILES /usr/share/qt6/translations/qtbase_fr.qm DESTINATION translations
        COMPONENT program)
    # Qt's folders, relative to the program's.
    norvique_write_windows_text(${CMAKE_BINARY_DIR}/package/qt.conf
        "[Paths]\nPrefix = .\nTranslations = translations\nPlugins = .\n")
    install(FILES ${CMAKE_BINARY_DIR}/package/qt.conf DESTINATION . COMPONENT program)
endif()
install(DIRECTORY ${CMAKE_BINARY_DIR}/LICENCES DESTINATION . COMPONENT program)

# Windows' own DLLs, which a package never ships.
string(JOIN "|" system_dlls kernel32 user32 gdi32 advapi32 shell32 ole32 oleaut32 shlwapi
    comdlg32 ws2_32 bcrypt crypt32 ntdll psapi version winmm msvcrt ucrtbase netapi32 userenv
    mpr authz imm32 uxtheme dwmapi shcore wtsapi32 setupapi d3d9 d3d11 d3d12 dxgi dwrite dcomp
    comctl32 winspool.drv oleacc uiautomationcore "api-ms-win-.*")
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-libgcc-file-name
    OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(gcc_runtime ${libgcc} DIRECTORY)
set(runtime_dirs ${NORVIQUE_WINDOWS_PREFIX}/bin ${qt}/bin ${gcc_runtime}
    /usr/x86_64-w64-mingw32/lib)
install(CODE "set(NORVIQUE_HOST x86_64-w64-mingw32)
set(NORVIQUE_RUNTIME_DIRS \"${runtime_dirs}\")
set(NORVIQUE_SYSTEM_DLLS \"^(${system_dlls})(\\\\.dll)?$\")" COMPONENT program)
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/windows_runtime.cmake COMPONENT program)

# The zip's own: the setup program leaves it out.
file(READ ${CMAKE_SOURCE_DIR}/packaging/windows/LISEZMOI.txt text)
norvique_write_windows_text(${CMAKE_BINARY_DIR}/package/LISEZMOI.txt "${text}")
install(FILES ${CMAKE_BINARY_DIR}/package/LISEZMOI.txt DESTINATION . COMPONENT portable
    EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME Norvique)
set(CPACK_PACKAGE_VENDOR Norvique)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_GENERATOR ZIP)
if(NORVIQUE_BUILD_WINDOW)
    list(APPEND CPACK_GENERATOR NSIS)
endif()
# The zip: one archive of both components, in a top folder named Norvique.
set(CPACK_PACKAGE_FILE_NAME Norvique)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_ARCHIVE_FILE_NAME norvique-windows)
set(CPACK_COMPONENTS_ALL program portable)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/packaging/windows/CPackProjectConfig.cmake)
# The setup program: the template is Norvique's own, found before CPack's.
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_SOURCE_DIR}/packaging/windows)
include(CPack)
