# The resources of a Windows program: its manifest (packaging/windows/norvique.manifest.in),
# its version information (what Explorer's Properties and Apps & features show: the
# product, its version, the publisher, what the file is) and, when given, its icon.
#   norvique_windows_resources(TARGET DESCRIPTION text [ICON file.ico])
function(norvique_windows_resources target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION;ICON" "")
    set(NORVIQUE_MANIFEST_PROGRAM ${target})
    set(NORVIQUE_MANIFEST_DESCRIPTION ${arg_DESCRIPTION})
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/norvique.manifest.in
        ${folder}/${target}.manifest @ONLY)
    # 1 and 24: the manifest a process is started with (RT_MANIFEST).
    set(content "1 24 \"${folder}/${target}.manifest\"\n")
    set(depends ${folder}/${target}.manifest)
    if(arg_ICON)
        string(APPEND content "IDI_ICON1 ICON \"${arg_ICON}\"\n")
        list(APPEND depends ${arg_ICON})
    endif()
    # The version's four numbers, the missing ones 0.
    set(numbers ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH}
        ${PROJECT_VERSION_TWEAK} 0 0 0)
    list(SUBLIST numbers 0 4 numbers)
    list(JOIN numbers "," binary_version)
    # The strings in French (0x040C), as Unicode (1200); the texts are ASCII, which the
    # resource compiler reads in any code page.
    string(APPEND content "1 VERSIONINFO
FILEVERSION ${binary_version}
PRODUCTVERSION ${binary_version}
FILEFLAGSMASK 0x3f
FILEFLAGS 0
FILEOS 0x40004
FILETYPE 1
FILESUBTYPE 0
BEGIN
  BLOCK \"StringFileInfo\"
  BEGIN
    BLOCK \"040C04B0\"
    BEGIN
      VALUE \"CompanyName\", \"Norvique\"
      VALUE \"FileDescription\", \"${arg_DESCRIPTION}\"
      VALUE \"FileVersion\", \"${PROJECT_VERSION}\"
      VALUE \"InternalName\", \"${target}\"
      VALUE \"LegalCopyright\", \"Copyright (c) the Norvique maintainers\"
      VALUE \"OriginalFilename\", \"${target}.exe\"
      VALUE \"ProductName\", \"Norvique\"
      VALUE \"ProductVersion\", \"${PROJECT_VERSION}\"
    END
  END
  BLOCK \"VarFileInfo\"
  BEGIN
    VALUE \"Translation\", 0x040C, 1200
  END
END
")
    file(CONFIGURE OUTPUT ${folder}/${target}.rc CONTENT "${content}")
    set_source_files_properties(${folder}/${target}.rc PROPERTIES OBJECT_DEPENDS "${depends}")
    target_sources(${target} PRIVATE ${folder}/${target}.rc)
endfunction()
