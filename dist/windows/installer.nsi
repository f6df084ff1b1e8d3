; The Windows installer of Spindropper, built with Debian's NSIS (make windows-package, through
; cmake/WindowsPackage.cmake, which defines VERSION, STAGE, the folder of the files to install,
; and OUTFILE).
;
; For the player alone, without administrator rights: the program goes into
; %LOCALAPPDATA%\Programs\Spindropper, its Start menu entry into the player's own Start menu, and
; its uninstaller into the player's list of installed programs. The uninstaller removes what the
; installer put and nothing else: the high-score table and the settings in %APPDATA%\Spindropper
; are the player's, and stay.

; A 64-bit installer for the 64-bit game, as Debian's NSIS builds them: it runs wherever the game
; does, Wine's 64-bit-only prefixes too.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define NAME "Spindropper"
!define PUBLISHER "The Spindropper developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Spindropper"

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Spindropper"
InstallDirRegKey HKCU "Software\Spindropper" "InstallDir"
BrandingText "${NAME} ${VERSION}"

!include "MUI2.nsh"
!define MUI_ICON "${STAGE}\..\spindropper.ico"
!define MUI_UNICON "${STAGE}\..\spindropper.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\spindropper.exe"
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "PortugueseBR"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=0 "ProductName" "${NAME}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${NAME} installer"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "GPL-3.0-or-later; the art CC-BY-SA-4.0"

Section "Spindropper"
  SetOutPath "$INSTDIR"
  File "${STAGE}\spindropper.exe"
  File "${STAGE}\SDL2.dll"
  File "${STAGE}\SPINDRP.DAT"
  File "${STAGE}\README.md"
  File "${STAGE}\LICENSE"
  SetOutPath "$INSTDIR\licences"
  File "${STAGE}\licences\*.txt"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Spindropper.lnk" "$INSTDIR\spindropper.exe" "" \
    "$INSTDIR\spindropper.exe" 0 SW_SHOWNORMAL "" "Shoot the spiders back up their threads"
  WriteRegStr HKCU "Software\Spindropper" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\spindropper.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$INSTDIR\spindropper.exe"
  Delete "$INSTDIR\SDL2.dll"
  Delete "$INSTDIR\SPINDRP.DAT"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\LICENSE"
  Delete "$INSTDIR\licences\*.txt"
  RMDir "$INSTDIR\licences"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: a portable.txt or a table the player put there stays, with its folder.
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Spindropper.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\Spindropper"
SectionEnd
