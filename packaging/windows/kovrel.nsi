; Kovrel's installer: for the player alone, without administrator rights, into
; %LOCALAPPDATA%\Programs\Kovrel, with a shortcut in the player's Start menu and
; an entry in the installed programs. Its uninstaller removes the program and
; leaves the settings: a kovrel.ini beside kovrel.exe keeps its folder, and
; %APPDATA%\Kovrel is never touched.
; The build passes VERSION (1.04), VERSION_NUMBERS (1.4.0.0), STAGE (the folder
; holding kovrel.exe, README.md and LICENSE.txt), ICON and OUTFILE.

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!include MUI2.nsh
!include FileFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kovrel"
!define PUBLISHER "The Kovrel developers"

Name "Kovrel"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Kovrel"
; A new version goes where the player put the last one.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Kovrel ${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\kovrel.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Kovrel"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION_NUMBERS}"
VIFileVersion "${VERSION_NUMBERS}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Kovrel installer"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Kovrel"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"

Section
    SetOutPath "$INSTDIR"
    File "${STAGE}/kovrel.exe"
    File "${STAGE}/README.md"
    File "${STAGE}/LICENSE.txt"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; The shortcut starts the program in its own folder (the output path).
    CreateShortcut "$SMPROGRAMS\Kovrel.lnk" "$INSTDIR\kovrel.exe"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Kovrel"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kovrel.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ; In KiB, as the installed programs list reads it.
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
    Delete "$SMPROGRAMS\Kovrel.lnk"
    Delete "$INSTDIR\kovrel.exe"
    Delete "$INSTDIR\README.md"
    Delete "$INSTDIR\LICENSE.txt"
    ; This runs from a copy of the uninstaller, started by the one in $INSTDIR,
    ; which may still be ending and so cannot be deleted yet: it is tried
    ; again for up to ten seconds.
    StrCpy $0 0
    deleteUninstaller:
    Delete "$INSTDIR\uninstall.exe"
    IfFileExists "$INSTDIR\uninstall.exe" 0 uninstallerDeleted
    IntOp $0 $0 + 1
    IntCmp $0 100 uninstallerDeleted
    Sleep 100
    Goto deleteUninstaller
    uninstallerDeleted:
    ; Removed only when empty: the player's kovrel.ini beside the program keeps it.
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
