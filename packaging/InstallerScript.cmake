# The installer's script: CPack's own NSIS template, changed where Quorvane's installer differs,
# written into the build tree, where CPack takes it from (CPACK_MODULE_PATH).
#   - The installer keeps its own values (the folder, the Start menu folder) in the program's
#     uninstall key, never in Software\Sandvale\Quorvane: that key holds the operator's settings,
#     which neither an uninstall nor a reinstall removes.
#   - Installing over an earlier installation runs its uninstaller first. The settings are kept
#     aside meanwhile and put back after it, for the uninstallers of earlier versions delete them.
#     That uninstaller runs in its own folder and so cannot delete itself: it is deleted after it,
#     and the folder with it when nothing else is left there (an install elsewhere with /D=).
#   - NoModify and NoRepair are numbers, as Windows reads them; EstimatedSize gives the installed
#     size in KiB; QuietUninstallString uninstalls without a question.
#   - A running quorvane.exe or quorvanectl.exe keeps its files: before the earlier installation
#     is removed, and again before the files are copied into the folder chosen, the installer
#     asks the operator to close it (Retry or Cancel). A silent install (/S) does not ask: it
#     ends with exit status 2 and changes nothing. A running program's file is one that cannot
#     be opened for writing.
#   - A components page offers the task "Quorvane serve", off unless the installation before it had
#     it or the command line says /SERVE: quorvanectl.exe serve at log-on of the installing account
#     (ServeAtLogOn below). The uninstaller removes the task that its installer made.

set(template_path ${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in)
file(READ ${template_path} template)

# quorvane_template_replace(OLD NEW): replaces every OLD in the template; OLD must be there.
function(quorvane_template_replace old new)
    string(FIND "${template}" "${old}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "The NSIS template ${template_path} lacks: ${old}")
    endif()
    string(REPLACE "${old}" "${new}" template "${template}")
    set(template "${template}" PARENT_SCOPE)
endfunction()

set(uninstall_key
    [[Software\Microsoft\Windows\CurrentVersion\Uninstall\@CPACK_PACKAGE_INSTALL_REGISTRY_KEY@]])
set(settings_key [[Software\Sandvale\Quorvane]])
set(kept_key [[Software\Sandvale\Quorvane (kept by the installer)]])

quorvane_template_replace([["Software\@CPACK_PACKAGE_VENDOR@\@CPACK_PACKAGE_INSTALL_REGISTRY_KEY@"]]
                          "\"${uninstall_key}\"")
quorvane_template_replace("WriteRegStr SHCTX \"${uninstall_key}\" \"\" $INSTDIR"
                          "WriteRegStr SHCTX \"${uninstall_key}\" \"InstallLocation\" $INSTDIR")

foreach(flag NoRepair NoModify)
    quorvane_template_replace("Push \"${flag}\"\n  Push \"1\"\n  Call ConditionalAddToRegistry"
                              "WriteRegDWORD SHCTX \"${uninstall_key}\" \"${flag}\" 1")
endforeach()

quorvane_template_replace([[!include "MUI.nsh"]]
                          "!include \"MUI.nsh\"\n  !include \"FileFunc.nsh\"\n  !include \"WordFunc.nsh\"")
quorvane_template_replace("@CPACK_NSIS_EXTRA_INSTALL_COMMANDS@" "@CPACK_NSIS_EXTRA_INSTALL_COMMANDS@
  \${GetSize} \"$INSTDIR\" \"/S=0K\" $0 $1 $2
  WriteRegDWORD SHCTX \"${uninstall_key}\" \"EstimatedSize\" $0
  WriteRegStr SHCTX \"${uninstall_key}\" \"QuietUninstallString\" '\"$INSTDIR\\@CPACK_NSIS_UNINSTALL_NAME@.exe\" /S'")

string(CONCAT closed_check [[
; Returns when no quorvane.exe or quorvanectl.exe of the folder on the stack runs.
Function QuorvaneClosed
  Exch $R0
  Push $R1
  Push $R2
  StrCpy $R2 quorvane.exe
check:
  IfFileExists "$R0\$R2" 0 next
  ClearErrors
  FileOpen $R1 "$R0\$R2" a
  IfErrors running
  FileClose $R1
next:
  StrCmp $R2 quorvanectl.exe closed
  StrCpy $R2 quorvanectl.exe
  Goto check
running:
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
    "$R2 is running from $R0.$\n$\nClose it, then choose Retry." \
    /SD IDCANCEL IDRETRY again
  SetErrorLevel 2
  Quit
again:
  StrCpy $R2 quorvane.exe
  Goto check
closed:
  Pop $R2
  Pop $R1
  Pop $R0
FunctionEnd

Function .onInit
  Call ServeAtLogOnChoice
  ReadRegStr $0 HKLM "]] "${uninstall_key}" [[" "InstallLocation"
  StrCmp $0 "" +3
    Push $0
    Call QuorvaneClosed
  StrCmp]])
quorvane_template_replace("Function .onInit\n  StrCmp" "${closed_check}")

set(reg "nsExec::Exec '\"$SYSDIR\\reg.exe\"")
quorvane_template_replace(
    "  ExecWait '\"$0\" /S _?=$3' ;Do not copy the uninstaller to a temp file

  IfErrors uninst_failed inst"
    "  ${reg} delete \"HKLM\\${kept_key}\" /f'
  Pop $4
  ${reg} copy \"HKLM\\${settings_key}\" \"HKLM\\${kept_key}\" /s /f'
  Pop $4
  ClearErrors
  ExecWait '\"$0\" /S _?=$3' ;Do not copy the uninstaller to a temp file
  IfErrors uninst_failed
  Delete \"$0\"
  RMDir \"$3\"
  ${reg} copy \"HKLM\\${kept_key}\" \"HKLM\\${settings_key}\" /s /f'
  Pop $4
  ${reg} delete \"HKLM\\${kept_key}\" /f'
  Pop $4
  Goto inst")

# The task is written as a Task Scheduler definition, kept in the folder as quorvane-serve.xml:
# unlike schtasks /SC ONLOGON, it sets no time limit (schtasks' own ends a task after 72 hours) and
# runs on battery too. It runs with the account's limited rights, in its session, so that the
# console shows that the line is served. The account's name and the folder are XML-escaped (a "&"
# in them); the program stands alone in Command, so that a folder with blanks needs no quotes.
quorvane_template_replace("  @CPACK_NSIS_PAGE_COMPONENTS@"
                          "  !define MUI_COMPONENTSPAGE_NODESC\n  !insertmacro MUI_PAGE_COMPONENTS")
string(CONCAT serve_section [[
Section /o "Serve the line at log-on (quorvanectl serve)" ServeAtLogOn
  ReadEnvStr $0 USERNAME
  ReadEnvStr $1 USERDOMAIN
  StrCmp $1 "" +2
    StrCpy $0 "$1\$0"
  ${WordReplace} "$0" "&" "&amp;" "+" $0
  ${WordReplace} "$INSTDIR\quorvanectl.exe" "&" "&amp;" "+" $1
  FileOpen $2 "$INSTDIR\quorvane-serve.xml" w
  FileWriteUTF16LE /BOM $2 '<?xml version="1.0" encoding="UTF-16"?>$\r$\n'
  FileWriteUTF16LE $2 '<Task version="1.2"'
  FileWriteUTF16LE $2 ' xmlns="http://schemas.microsoft.com/windows/2004/02/mit/task">$\r$\n'
  FileWriteUTF16LE $2 '  <RegistrationInfo>$\r$\n'
  FileWriteUTF16LE $2 '    <Description>quorvanectl serve: holds the line of the projectors'
  FileWriteUTF16LE $2 ' and runs the requests of the other Quorvane programs of this account on it.'
  FileWriteUTF16LE $2 '</Description>$\r$\n'
  FileWriteUTF16LE $2 '  </RegistrationInfo>$\r$\n'
  FileWriteUTF16LE $2 '  <Triggers>$\r$\n'
  FileWriteUTF16LE $2 '    <LogonTrigger>$\r$\n'
  FileWriteUTF16LE $2 '      <Enabled>true</Enabled>$\r$\n'
  FileWriteUTF16LE $2 '      <UserId>$0</UserId>$\r$\n'
  FileWriteUTF16LE $2 '    </LogonTrigger>$\r$\n'
  FileWriteUTF16LE $2 '  </Triggers>$\r$\n'
  FileWriteUTF16LE $2 '  <Principals>$\r$\n'
  FileWriteUTF16LE $2 '    <Principal id="Author">$\r$\n'
  FileWriteUTF16LE $2 '      <UserId>$0</UserId>$\r$\n'
  FileWriteUTF16LE $2 '      <LogonType>InteractiveToken</LogonType>$\r$\n'
  FileWriteUTF16LE $2 '      <RunLevel>LeastPrivilege</RunLevel>$\r$\n'
  FileWriteUTF16LE $2 '    </Principal>$\r$\n'
  FileWriteUTF16LE $2 '  </Principals>$\r$\n'
  FileWriteUTF16LE $2 '  <Settings>$\r$\n'
  FileWriteUTF16LE $2 '    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>$\r$\n'
  FileWriteUTF16LE $2 '    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>$\r$\n'
  FileWriteUTF16LE $2 '    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>$\r$\n'
  FileWriteUTF16LE $2 '    <ExecutionTimeLimit>PT0S</ExecutionTimeLimit>$\r$\n'
  FileWriteUTF16LE $2 '    <Priority>5</Priority>$\r$\n'
  FileWriteUTF16LE $2 '  </Settings>$\r$\n'
  FileWriteUTF16LE $2 '  <Actions Context="Author">$\r$\n'
  FileWriteUTF16LE $2 '    <Exec>$\r$\n'
  FileWriteUTF16LE $2 '      <Command>$1</Command>$\r$\n'
  FileWriteUTF16LE $2 '      <Arguments>serve</Arguments>$\r$\n'
  FileWriteUTF16LE $2 '    </Exec>$\r$\n'
  FileWriteUTF16LE $2 '  </Actions>$\r$\n'
  FileWriteUTF16LE $2 '</Task>$\r$\n'
  FileClose $2
  nsExec::ExecToLog \
    '"$SYSDIR\schtasks.exe" /Create /TN "Quorvane serve" /XML "$INSTDIR\quorvane-serve.xml" /F'
  Pop $0
  StrCmp $0 0 created
    MessageBox MB_OK|MB_ICONEXCLAMATION \
      "The task $\"Quorvane serve$\" could not be created (schtasks: $0)." /SD IDOK
    SetErrorLevel 1
    Goto done
created:
  WriteRegDWORD SHCTX "]] "${uninstall_key}" [[" "ServeAtLogOn" 1
done:
SectionEnd

; Chooses the task when the installation before this one had it, or when the command line says
; /SERVE.
Function ServeAtLogOnChoice
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/SERVE" $1
  IfErrors 0 chosen
  ReadRegDWORD $0 HKLM "]] "${uninstall_key}" [[" "ServeAtLogOn"
  StrCmp $0 1 chosen done
chosen:
  !insertmacro SelectSection ${ServeAtLogOn}
done:
FunctionEnd

Section "-Add to path"]])
quorvane_template_replace([[Section "-Add to path"]] "${serve_section}")
quorvane_template_replace("@CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS@" "@CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS@
  ReadRegDWORD $0 SHCTX \"${uninstall_key}\" \"ServeAtLogOn\"
  StrCmp $0 1 0 +3
    nsExec::Exec '\"$SYSDIR\\schtasks.exe\" /Delete /TN \"Quorvane serve\" /F'
    Pop $0
  Delete \"$INSTDIR\\quorvane-serve.xml\"")

set(QUORVANE_NSIS_TEMPLATE_DIR ${CMAKE_CURRENT_BINARY_DIR}/nsis)
file(WRITE ${QUORVANE_NSIS_TEMPLATE_DIR}/NSIS.template.in "${template}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${template_path})
