; The Druvel installer for 64-bit Windows. For all users, it puts druvel.exe into a folder in
; Program Files (or one the player chooses), a shortcut into the Start menu and an entry into Add or
; Remove Programs, and writes an uninstaller that removes exactly those. Installing over an earlier
; install replaces it in place. Installer and uninstaller both run silently with /S.
; make_packages.sh builds it:
;   makensis -V2 -DVERSION=0.1.0 -DEXE=druvel.exe -DICON=druvel.ico -DOUTFILE=setup.exe installer.nsi
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Druvel"
!define PUBLISHER "The Druvel authors"

Name "Druvel"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Druvel"
; A reinstall or an update goes where the last install went.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
ManifestDPIAware true
BrandingText "Druvel ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Druvel"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "Druvel ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright ${U+00A9} 2026 ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The 64-bit registry and the all-users Start menu, in both programs.
!macro ALL_USERS_64_BIT
  SetRegView 64
  SetShellVarContext all
!macroend

Function .onInit
  !insertmacro ALL_USERS_64_BIT
FunctionEnd

Function un.onInit
  !insertmacro ALL_USERS_64_BIT
FunctionEnd

Section "Druvel" game
  SetOutPath "$INSTDIR"
  File "/oname=druvel.exe" "${EXE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; The shortcut starts the game in its own folder.
  CreateShortcut "$SMPROGRAMS\Druvel.lnk" "$INSTDIR\druvel.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Druvel"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\druvel.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  ; Quoted: the folder's path may hold spaces.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KiB, as Add or Remove Programs shows it: the game (the uninstaller adds some 50 KiB).
  SectionGetSize ${game} $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Each file by name, never the whole folder: the player may have installed into a folder that
; holds other things too, which are left as they are, and then the folder stays.
Section "Uninstall"
  Delete "$INSTDIR\druvel.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Druvel.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
