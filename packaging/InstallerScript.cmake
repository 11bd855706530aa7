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
#     size in KiB.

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

quorvane_template_replace([[!include "MUI.nsh"]] "!include \"MUI.nsh\"\n  !include \"FileFunc.nsh\"")
quorvane_template_replace("@CPACK_NSIS_EXTRA_INSTALL_COMMANDS@" "@CPACK_NSIS_EXTRA_INSTALL_COMMANDS@
  \${GetSize} \"$INSTDIR\" \"/S=0K\" $0 $1 $2
  WriteRegDWORD SHCTX \"${uninstall_key}\" \"EstimatedSize\" $0")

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

set(QUORVANE_NSIS_TEMPLATE_DIR ${CMAKE_CURRENT_BINARY_DIR}/nsis)
file(WRITE ${QUORVANE_NSIS_TEMPLATE_DIR}/NSIS.template.in "${template}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${template_path})
