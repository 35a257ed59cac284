; The setup program of the Windows build, made by scripts/windows with makensis:
;   makensis -DVERSION=1.0.0 -DSOURCE=<the Norvique folder> -DFILES=<files.nsh>
;            -DSIZE_KB=<size> -DOUTFILE=<norvique-setup.exe> norvique-setup.nsi
; FILES lists the Delete and RMDir lines of the uninstaller, one per file and folder of
; SOURCE: the uninstaller removes what was installed and nothing else.
;
; For the user who runs it, without administrator rights: the programs go to
; %LOCALAPPDATA%\Programs\Norvique, the Start menu gets a shortcut, Apps & features an entry.
; The user's files (VARIABLES.TXT, MEMOIRE.TXT, JOURNALISATION.TXT) live in
; %APPDATA%\Norvique, apart from the programs: an upgrade or an uninstall never touches them.

; A 64-bit setup program, like the programs it installs (and so that Wine without its
; 32-bit part runs it).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestSupportedOS Win10

!include "MUI2.nsh"
!include "LogicLib.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Norvique"
!define PUBLISHER "Norvique"

Name "Norvique"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Norvique"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Norvique ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1036 "ProductName" "Norvique"
VIAddVersionKey /LANG=1036 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1036 "FileDescription" "Installation de Norvique"
VIAddVersionKey /LANG=1036 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1036 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1036 "LegalCopyright" "${PUBLISHER}"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartFromTheShortcut
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "French"

Function StartFromTheShortcut
    ExecShell "" "$SMPROGRAMS\Norvique.lnk"
FunctionEnd

Section "Norvique"
    SetShellVarContext current
    ; An older version's programs go first, through its own uninstaller, which leaves the
    ; user's files: no file of it that this version no longer has stays behind.
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\uninstall.exe"
        ExecWait '"$0\uninstall.exe" /S _?=$0'
        Delete "$0\uninstall.exe"
    ${EndIf}

    SetOutPath "$INSTDIR"
    File /r "${SOURCE}\*.*"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; The user's folder, where the shortcut starts the window: Windows refuses to start a
    ; shortcut whose working folder does not exist, so it is made now; the window makes it
    ; again when it is gone (--dossier-utilisateur).
    CreateDirectory "$APPDATA\Norvique"
    SetOutPath "$APPDATA\Norvique"
    CreateShortcut "$SMPROGRAMS\Norvique.lnk" "$INSTDIR\norvique.exe" "--dossier-utilisateur" \
        "$INSTDIR\norvique.exe" 0 SW_SHOWNORMAL "" "Calculatrice"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Norvique"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\norvique.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext current
    Delete "$SMPROGRAMS\Norvique.lnk"
    !include "${FILES}"
    Delete "$INSTDIR\uninstall.exe"
    ; Only when empty: whatever else the user put there stays.
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
