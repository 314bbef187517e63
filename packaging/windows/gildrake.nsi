; The French installer of Gildrake for Windows, made by scripts/build-windows with Debian's
; NSIS: Program Files, a Start-menu entry, an uninstaller among the installed applications.
; /S installs (and uninstalls) without a question. While a Gildrake runs, both ask to close
; it first; /S waits a few seconds, then ends with error level 2 and a line in
; %TEMP%\gildrake-installation.log.
; A 64-bit installer for a 64-bit program: it runs where 32-bit support is absent.
Target amd64-unicode
!include "MUI2.nsh"
!include "x64.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "nsDialogs.nsh"

!define PRODUCT "Gildrake"
!define VERSION "1.1"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Gildrake"
; The mark every running gildrake.exe holds (src/ui/running_mark.cpp).
!define RUNNING_MUTEX "org.gildrake.Gildrake.running"
!define REFUSAL_LOG "$TEMP\gildrake-installation.log"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
BrandingText "${PRODUCT} ${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\gildrake.exe"
Page custom runningPage runningPageLeave
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
UninstPage custom un.runningPage un.runningPageLeave
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; An elevated uninstaller's %APPDATA% is the administrator's, not each player's: it names
; the work files and leaves them alone.
!define MUI_FINISHPAGE_TEXT "$(^NameDA) a été supprimé de votre ordinateur.$\r$\n$\r$\nLes fichiers de travail de chaque joueur restent dans son propre dossier %APPDATA%\gildrake : le désinstalleur n'y touche pas. Supprimez-les vous-même si vous n'en voulez plus.$\r$\n$\r$\nCliquez sur Fermer pour quitter."
!insertmacro MUI_UNPAGE_FINISH
!insertmacro MUI_LANGUAGE "French"

VIProductVersion "1.1.0.0"
VIAddVersionKey /LANG=${LANG_FRENCH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_FRENCH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_FRENCH} "FileDescription" "Installation de ${PRODUCT}"
VIAddVersionKey /LANG=${LANG_FRENCH} "LegalCopyright" "GPL-3.0-or-later"

; A running Gildrake holds its program file open: replacing or removing it would fail half
; way. UN is "" for the installer's functions, "un." for the uninstaller's.
!macro RUNNING_FUNCTIONS UN WHAT
; $0 = 1 while a Gildrake runs: its mark exists, even one this user may not open.
Function ${UN}gildrakeRunning
    Push $1
    Push $2
    StrCpy $0 0
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "Global\${RUNNING_MUTEX}") p.r1 ?e'
    Pop $2
    ${If} $1 != 0
        System::Call 'kernel32::CloseHandle(p r1)'
        StrCpy $0 1
    ${ElseIf} $2 = 5
        StrCpy $0 1
    ${EndIf}
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "Local\${RUNNING_MUTEX}") p.r1 ?e'
    Pop $2
    ${If} $1 != 0
        System::Call 'kernel32::CloseHandle(p r1)'
        StrCpy $0 1
    ${EndIf}
    Pop $2
    Pop $1
FunctionEnd

; /S: no one to ask. Waits five seconds for the copy to close, else leaves a line where
; the README says and ends with error level 2, having changed nothing.
Function ${UN}refuseSilentlyWhileRunning
    ${IfNot} ${Silent}
        Return
    ${EndIf}
    StrCpy $3 0
    ${Do}
        Call ${UN}gildrakeRunning
        ${If} $0 = 0
            Return
        ${EndIf}
        ${If} $3 >= 10
            ${ExitDo}
        ${EndIf}
        Sleep 500
        IntOp $3 $3 + 1
    ${Loop}
    ${GetTime} "" "L" $4 $5 $6 $7 $8 $9 $1
    ${IfNot} ${FileExists} "${REFUSAL_LOG}"
        FileOpen $2 "${REFUSAL_LOG}" w
        FileWriteWord $2 0xFEFF ; UTF-16: Notepad reads the accents
    ${Else}
        FileOpen $2 "${REFUSAL_LOG}" a
        FileSeek $2 0 END
    ${EndIf}
    FileWriteUTF16LE $2 "$6-$5-$4 $8:$9:$1  $EXEFILE /S : Gildrake est ouvert ; ${WHAT} abandonnée, rien n'a été changé.$\r$\n"
    FileClose $2
    SetErrorLevel 2
    Quit
FunctionEnd

Function ${UN}runningPage
    Call ${UN}gildrakeRunning
    ${If} $0 = 0
        Abort ; nothing runs: the page is skipped
    ${EndIf}
    !insertmacro MUI_HEADER_TEXT "Gildrake est ouvert" "Fermez-le pour continuer."
    nsDialogs::Create 1018
    Pop $1
    ${NSD_CreateLabel} 0 0 100% 100% "Gildrake est ouvert sur cet ordinateur. Fermez toutes ses fenêtres, puis cliquez sur Réessayer.$\r$\n$\r$\nAnnuler arrête la ${WHAT} sans rien changer."
    Pop $1
    GetDlgItem $1 $HWNDPARENT 1
    SendMessage $1 ${WM_SETTEXT} 0 "STR:Réessayer"
    GetDlgItem $1 $HWNDPARENT 3
    ShowWindow $1 ${SW_HIDE}
    nsDialogs::Show
FunctionEnd

Function ${UN}runningPageLeave
    Call ${UN}gildrakeRunning
    ${If} $0 = 1
        Abort ; still open: the page stays
    ${EndIf}
FunctionEnd
!macroend
!insertmacro RUNNING_FUNCTIONS "" "installation"
!insertmacro RUNNING_FUNCTIONS "un." "désinstallation"

Function .onInit
    ${If} ${RunningX64}
        SetRegView 64
    ${EndIf}
    Call refuseSilentlyWhileRunning
FunctionEnd

Function un.onInit
    SetRegView 64
    Call un.refuseSilentlyWhileRunning
FunctionEnd

Section "Gildrake" SecProgram
    SectionIn RO
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    File "${STAGE}\gildrake.exe"
    File "${STAGE}\LISEZMOI.txt"
    File "${STAGE}\LICENSE.txt"
    ; Tells the program it is installed: its work files go to %APPDATA%\gildrake.
    FileOpen $0 "$INSTDIR\installed" w
    FileWrite $0 "Installé par Gildrake-${VERSION}-setup.exe$\r$\n"
    FileClose $0
    WriteUninstaller "$INSTDIR\desinstaller.exe"
    CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\gildrake.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Les développeurs de Gildrake"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\gildrake.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\desinstaller.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\desinstaller.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section /o "Créer un raccourci sur le Bureau" SecDesktop
    SetShellVarContext all
    CreateShortCut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\gildrake.exe"
SectionEnd

Section "Uninstall"
    SetShellVarContext all
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$DESKTOP\${PRODUCT}.lnk"
    Delete "$INSTDIR\gildrake.exe"
    Delete "$INSTDIR\LISEZMOI.txt"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\installed"
    Delete "$INSTDIR\desinstaller.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    ; The player's work files in %APPDATA%\gildrake are theirs and stay.
SectionEnd
