; The Windows installer: devbench-setup-<version>.exe.
;   per user by default (no administrator rights needed): %LOCALAPPDATA%\Programs\devbench,
;     the current user's Start menu and "Apps" entry (HKCU);
;   for all users when it runs elevated: Program Files\devbench, HKLM;
;   /CurrentUser or /AllUsers choose the same explicitly, /S installs silently, /D=FOLDER picks
;   the folder (the last switch, unquoted).
; For all users the folder is made writable by the administrators alone (SYSTEM and the
; administrators full control, the users read and run, nothing taken over from the folder above:
; the root of C: lets every user add folders and change what they add), since an administrator
; runs the program from there, and Windows loads its libraries from there first. A folder that is
; there already, other than this installer's own earlier installation for all users, is refused:
; whatever somebody put in it would stay.
; The uninstaller removes the program, its Start-menu entry and its start-with-Windows value; the
; configuration, the log and the SDK, which live elsewhere, stay where they are.
; makensis -DVERSION=… -DGUI_EXE=… -DCLI_EXE=… -DICON=… -DOUTFILE=… devbench.nsi
Unicode true
; A 64-bit stub: the 32-bit one cannot start under a 64-bit-only Wine.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include LogicLib.nsh
!include FileFunc.nsh

!define PRODUCT "devbench"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\devbench"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define UNINSTALLER "uninstall-devbench.exe"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "LegalCopyright" "Tarnvale"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

LoadLanguageFile "${NSISDIR}\Contrib\Language files\English.nlf"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\SimpChinese.nlf"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\TradChinese.nlf"
LangString FolderTaken ${LANG_ENGLISH} "The folder $INSTDIR is there already. For all users devbench is installed only into a new folder (or over its own installation for all users), which only administrators may change. Choose another folder."
LangString FolderTaken ${LANG_SIMPCHINESE} "文件夹$INSTDIR已存在。为所有用户安装时，devbench只安装到新建的文件夹（或覆盖它自己为所有用户的安装），该文件夹只有管理员可以修改。请选择其他文件夹。"
LangString FolderTaken ${LANG_TRADCHINESE} "文件夾$INSTDIR已存在。爲所有用戶安裝時，devbench只安裝到新建的文件夾（或覆蓋它自己爲所有用戶的安裝），該文件夾只有管理員可以修改。請選擇其他文件夾。"
LangString FolderNotProtected ${LANG_ENGLISH} "The folder $INSTDIR could not be made for the administrators alone (the folder holding it must be there already); devbench was not installed."
LangString FolderNotProtected ${LANG_SIMPCHINESE} "无法将文件夹$INSTDIR建立为仅管理员可修改的文件夹（其上一级文件夹必须已存在），devbench未安装。"
LangString FolderNotProtected ${LANG_TRADCHINESE} "無法將文件夾$INSTDIR建立爲僅管理員可修改的文件夾（其上一級文件夾必須已存在），devbench未安裝。"

Var AllUsers

; All users when elevated, unless a switch says otherwise.
!macro ChooseScope
  StrCpy $AllUsers 0
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 == "Admin"
    StrCpy $AllUsers 1
  ${EndIf}
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/CurrentUser" $2
  ${IfNot} ${Errors}
    StrCpy $AllUsers 0
  ${EndIf}
  ClearErrors
  ${GetOptions} $1 "/AllUsers" $2
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
  ${EndIf}
  ${If} $AllUsers == 1
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
!macroend

Function .onInit
  !insertmacro ChooseScope
  ; /D= has already set the folder when it is given.
  ${If} $INSTDIR == ""
    ${If} $AllUsers == 1
      StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
    ${Else}
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${PRODUCT}"
    ${EndIf}
  ${EndIf}
FunctionEnd

; For all users: a folder of our own, made here with its rights from the start, or our own earlier
; installation for all users (HKLM names it), given them again. Its parent must be there already:
; parents made here would take their rights from above. Elsewhere nothing changes.
; The access list: O:BA the administrators own it; D:PAI protected, nothing inherited; SYSTEM and
; the administrators full control, the users read and run (0x1200a9), all passed on to what is
; made inside (OICI).
!define ALL_USERS_FOLDER_SDDL "O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"

!macro RefuseFolder text
  MessageBox MB_OK|MB_ICONSTOP "${text}" /SD IDOK
  SetErrorLevel 2
  Quit
!macroend

Function ProtectAllUsersFolder
  ${If} $AllUsers != 1
    Return
  ${EndIf}
  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "${ALL_USERS_FOLDER_SDDL}", i 1, *p .r1, p 0) i .r2'
  ${If} $2 == 0
    !insertmacro RefuseFolder "$(FolderNotProtected)"
  ${EndIf}
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} ${FileExists} "$INSTDIR\*.*"
    ${If} $0 != $INSTDIR
      !insertmacro RefuseFolder "$(FolderTaken)"
    ${EndIf}
    System::Call 'advapi32::GetSecurityDescriptorOwner(p r1, *p .r3, *i .r4) i .r2'
    System::Call 'advapi32::GetSecurityDescriptorDacl(p r1, *i .r4, *p .r5, *i .r6) i .r2'
    ; SE_FILE_OBJECT 1; OWNER 0x1 | DACL 0x4 | PROTECTED_DACL 0x80000000; 0 is success.
    System::Call 'advapi32::SetNamedSecurityInfoW(w "$INSTDIR", i 1, i 0x80000005, p r3, p 0, p r5, p 0) i .r2'
    IntOp $2 $2 !
  ${Else}
    ; SECURITY_ATTRIBUTES on 64 bits: the length, 4 bytes of padding, the descriptor, the handle
    ; flag and its padding.
    System::Call '*(i 24, i 0, p r1, i 0, i 0) p .r3'
    System::Call 'kernel32::CreateDirectoryW(w "$INSTDIR", p r3) i .r2'
    System::Free $3
  ${EndIf}
  System::Call 'kernel32::LocalFree(p r1)'
  ${If} $2 == 0
    !insertmacro RefuseFolder "$(FolderNotProtected)"
  ${EndIf}
FunctionEnd

Section "devbench"
  Call ProtectAllUsersFolder
  SetOutPath "$INSTDIR"
  File "/oname=devbench.exe" "${GUI_EXE}"
  File "/oname=devbench-cli.exe" "${CLI_EXE}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\devbench.exe"

  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Tarnvale"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\devbench.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
  ; The uninstaller serves the scope it was installed for: the key beside it says which.
  SetShellVarContext current
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != $INSTDIR
    SetShellVarContext all
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Delete "$INSTDIR\devbench.exe"
  Delete "$INSTDIR\devbench-cli.exe"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  ; A start-with-Windows value left behind would start a program that is gone.
  DeleteRegValue HKLM "${RUN_KEY}" "devbench"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
