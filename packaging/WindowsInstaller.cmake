# The Windows folder and installer.
#   cmake --install build-windows --prefix DIR   a self-contained folder: quorvane.exe, the Qt
#                                                and MinGW runtime DLLs, the window system
#                                                plugins and the style, the network faces'
#                                                library
#   cpack --config build-windows/CPackConfig.cmake
#                                                build-windows/Quorvane-<version>-win64.exe, an
#                                                NSIS installer; /S installs silently, /SERVE
#                                                makes the log-on task of quorvanectl serve,
#                                                /D=DIR (last on the command line) chooses the
#                                                folder

# Qt's libraries and the plugins Qt loads at run time: the Windows window system, the offscreen
# one for runs without a desktop (a scheduled task while no one is logged on), the native style.
install(FILES
    $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
    $<TARGET_FILE:Qt6::SerialPort> $<TARGET_FILE:Qt6::Network>
    DESTINATION .)
# The network faces' library (remote/, installed beside the programs) and the Qt modules that it
# alone links, which the programs load with it once a face is switched on.
install(FILES $<TARGET_FILE:Qt6::HttpServer> $<TARGET_FILE:Qt6::WebSockets> DESTINATION .)
install(FILES
    $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> $<TARGET_FILE:Qt6::QOffscreenIntegrationPlugin>
    DESTINATION platforms)
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)

# The compiler's runtime: the C++ library, the unwinder and the threads library. Debian ships them
# with their debugging information (the C++ library is 24 MB so), which the folder does without.
set(runtimes libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
foreach(runtime ${runtimes})
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                    OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${runtime_path}" OR NOT EXISTS "${runtime_path}")
        message(FATAL_ERROR "The compiler's runtime ${runtime} was not found.")
    endif()
    install(FILES ${runtime_path} DESTINATION .)
endforeach()
install(CODE "
    foreach(runtime ${runtimes})
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug
                        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${runtime}\"
                        COMMAND_ERROR_IS_FATAL ANY)
    endforeach()")

include(InstallerScript.cmake)
set(CPACK_MODULE_PATH ${QUORVANE_NSIS_TEMPLATE_DIR})
set(CPACK_GENERATOR NSIS)
# The texts below go into the installer script as they are written here.
set(CPACK_VERBATIM_VARIABLES ON)
# A 64-bit installer, like the program: it runs where the program runs, Wine's 64-bit half alone
# included. (The script's own definitions come before anything is compressed, as Target needs.)
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_PACKAGE_NAME Quorvane)
set(CPACK_PACKAGE_VENDOR Sandvale)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "operator's desk for up to sixteen planetarium projectors on one RS-232 line")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME Quorvane-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Quorvane)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Quorvane)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_DISPLAY_NAME "Quorvane 708")
set(CPACK_NSIS_PACKAGE_NAME "Quorvane 708")
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/about/icons/quorvane.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/about/icons/quorvane.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME quorvane.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# The program comes with no licence of its own to agree to.
set(CPACK_NSIS_IGNORE_LICENSE_PAGE ON)
# The Start menu: the program, and its unattended fast setup for Digistar 3.1 (quorvane /V3), the
# command that a scheduled task runs before a show.
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_PACKAGE_EXECUTABLES quorvane "Quorvane")
# The folder chosen holds no running Quorvane (InstallerScript.cmake) before its files are copied.
set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS [[
    Push $INSTDIR
    Call QuorvaneClosed
]])
# The finish page offers to start the program ("Run Quorvane 708").
set(CPACK_NSIS_MUI_FINISHPAGE_RUN quorvane.exe)
set(CPACK_NSIS_CREATE_ICONS_EXTRA [[
    CreateShortCut "$SMPROGRAMS\$STARTMENU_FOLDER\Quorvane fast setup 3.1.lnk" "$INSTDIR\quorvane.exe" "/V3"
]])
set(CPACK_NSIS_DELETE_ICONS_EXTRA [[
    Delete "$SMPROGRAMS\$MUI_TEMP\Quorvane fast setup 3.1.lnk"
]])
include(CPack)
