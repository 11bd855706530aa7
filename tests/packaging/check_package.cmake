# Installs the build into a scratch prefix and builds the Debian package: the programs, the demo,
# the desktop entry, the icon, the manual pages, quorvanectl's bash completion and the systemd user
# units of quorvanectl serve land in their standard places, and the package names the libraries
# and the Qt window system plugins that the program needs; lintian finds neither an error nor a
# warning in it. quorvanectl needs no window system: it links neither Qt Gui nor Qt Widgets. The
# network faces' library lies in its folder under lib/ (FACES_DIR), the package depends on what it
# links, and neither program links the server's libraries, which come with it alone.
#   cmake -DBUILD_DIR=<build tree> -DWORK_DIR=<scratch directory> -DVERSION=<project version>
#         -DFACES_DIR=<the faces' library's folder in the prefix> -P check_package.cmake

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output
                    ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${ARGN} failed (${status}):\n${output}")
    endif()
    set(output "${output}" PARENT_SCOPE)
endfunction()

function(expect text pattern what)
    if(NOT text MATCHES "${pattern}")
        message(FATAL_ERROR "${what}: no match for \"${pattern}\" in:\n${text}")
    endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

foreach(program quorvane quorvanectl quorvane-sim quorvane-demo)
    if(NOT EXISTS ${prefix}/bin/${program} OR IS_DIRECTORY ${prefix}/bin/${program})
        message(FATAL_ERROR "bin/${program} is not installed")
    endif()
endforeach()
run(test -x ${prefix}/bin/quorvane-demo)
run(readelf --dynamic ${prefix}/bin/quorvanectl)
expect("${output}" "Shared library: \\[libQt6Core" "quorvanectl's libraries")
if(output MATCHES "libQt6(Gui|Widgets)")
    message(FATAL_ERROR "quorvanectl links a library of the window system:\n${output}")
endif()
set(faces_library ${FACES_DIR}/quorvane-remote.so)
if(NOT EXISTS ${prefix}/${faces_library})
    message(FATAL_ERROR "${faces_library} is not installed")
endif()
run(readelf --dynamic ${prefix}/${faces_library})
expect("${output}" "Shared library: \\[libQt6HttpServer" "the network faces' library's libraries")
foreach(program quorvane quorvanectl)
    run(readelf --dynamic ${prefix}/bin/${program})
    if(output MATCHES "libQt6(HttpServer|WebSockets)|libqrencode")
        message(FATAL_ERROR "${program} links a library of the network faces:\n${output}")
    endif()
endforeach()

# The demo alone, with neither program beside it nor on PATH, says which one it misses. PATH
# holds only the tools that the demo uses before it looks for the programs.
set(alone ${WORK_DIR}/alone)
file(COPY ${prefix}/bin/quorvane-demo DESTINATION ${alone})
file(MAKE_DIRECTORY ${alone}/path)
foreach(tool bash dirname readlink)
    find_program(tool_path ${tool} REQUIRED NO_CACHE)
    file(CREATE_LINK ${tool_path} ${alone}/path/${tool} SYMBOLIC)
    unset(tool_path)
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env PATH=${alone}/path XDG_STATE_HOME=${alone}/state
                        ${alone}/quorvane-demo
                RESULT_VARIABLE status ERROR_VARIABLE output)
if(status EQUAL 0)
    message(FATAL_ERROR "quorvane-demo without its programs ended with exit status 0")
endif()
expect("${output}" "quorvane-demo: quorvane is neither beside this script nor on PATH"
       "quorvane-demo without its programs")

file(READ ${prefix}/share/applications/quorvane.desktop entry)
expect("${entry}" "\\[Desktop Entry\\]\nType=Application\n" "desktop entry")
expect("${entry}" "\nExec=quorvane\n" "desktop entry")
expect("${entry}" "\nIcon=quorvane\n" "desktop entry")

# A PNG's width and height stand in its header chunk, bytes 16 to 23.
set(icon ${prefix}/share/icons/hicolor/64x64/apps/quorvane.png)
file(READ ${icon} header LIMIT 24 HEX)
expect("${header}" "^89504e470d0a1a0a.*0000004000000040$" "64x64 PNG icon")

# Each manual page is made from its program's --help.
foreach(program quorvane quorvanectl quorvane-sim quorvane-demo)
    set(page ${prefix}/share/man/man1/${program}.1.gz)
    if(NOT EXISTS ${page})
        message(FATAL_ERROR "share/man/man1/${program}.1.gz is not installed")
    endif()
    run(gzip -dc ${page})
    expect("${output}" "\n\\.SH NAME\n${program} \\\\- " "manual page of ${program}")
endforeach()
run(gzip -dc ${prefix}/share/man/man1/quorvanectl.1.gz)
expect("${output}" "\nask the addresses 1 to 16 which source they are on\n"
       "quorvanectl's manual page")
expect("${output}" "\nhold the line and run other programs' requests on it\n"
       "quorvanectl's manual page")
run(gzip -dc ${prefix}/share/man/man1/quorvane-demo.1.gz)
expect("${output}" "QUORVANE_SIM" "quorvane-demo's manual page")
if(NOT EXISTS ${prefix}/share/bash-completion/completions/quorvanectl)
    message(FATAL_ERROR "quorvanectl's bash completion is not installed")
endif()

# The systemd user units of quorvanectl serve name the quorvanectl of the installation, and
# systemd's own check finds them sound, their program and manual page included, where
# systemd-analyze is at hand (its check of user units needs a runtime directory, no running
# systemd). It tells of a line that it ignores without failing: a word is a failure here.
set(unit_dir ${prefix}/lib/systemd/user)
file(READ ${unit_dir}/quorvane-serve.service unit)
expect("${unit}" "\nExecStart=${prefix}/bin/quorvanectl serve\n" "quorvane-serve.service")
file(READ ${unit_dir}/quorvane-serve@.service unit)
expect("${unit}" "\nExecStart=${prefix}/bin/quorvanectl --port %I serve\n"
       "quorvane-serve@.service")
find_program(SYSTEMD_ANALYZE systemd-analyze NO_CACHE)
if(SYSTEMD_ANALYZE)
    file(MAKE_DIRECTORY ${WORK_DIR}/runtime)
    run(${CMAKE_COMMAND} -E env XDG_RUNTIME_DIR=${WORK_DIR}/runtime MANPATH=${prefix}/share/man
        ${SYSTEMD_ANALYZE} --user verify ${unit_dir}/quorvane-serve.service
        ${unit_dir}/quorvane-serve@.service)
    if(NOT output STREQUAL "")
        message(FATAL_ERROR "systemd-analyze verify finds fault with the units:\n${output}")
    endif()
else()
    message(STATUS "systemd-analyze not found: the units' own check is left out")
endif()

run(cpack --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}/package)
file(GLOB package ${WORK_DIR}/package/quorvane_*.deb)
if(NOT package)
    message(FATAL_ERROR "no package quorvane_*.deb in ${WORK_DIR}/package")
endif()
run(dpkg-deb --field ${package} Package Version Depends)
expect("${output}" "Package: quorvane\nVersion: ${VERSION}\n" "package control")
expect("${output}" "Depends: [^\n]*qt6-qpa-plugins" "package dependencies")
expect("${output}" "Depends: [^\n]*libqt6serialport6" "package dependencies")
expect("${output}" "Depends: [^\n]*libqt6widgets6" "package dependencies")
foreach(library libqt6httpserver6 libqt6websockets6 libqrencode4)
    expect("${output}" "Depends: [^\n]*${library}" "package dependencies of the network faces")
endforeach()
run(dpkg-deb --contents ${package})
foreach(path usr/bin/quorvane usr/bin/quorvanectl usr/bin/quorvane-sim usr/bin/quorvane-demo
             usr/share/applications/quorvane.desktop
             usr/share/icons/hicolor/64x64/apps/quorvane.png
             usr/share/man/man1/quorvanectl.1.gz usr/share/bash-completion/completions/quorvanectl
             usr/lib/systemd/user/quorvane-serve.service
             usr/lib/systemd/user/quorvane-serve@.service
             usr/share/doc/quorvane/copyright usr/share/doc/quorvane/changelog.gz
             usr/${faces_library})
    expect("${output}" " \\./${path}\n" "package contents")
endforeach()
# The package's units start the quorvanectl that it installs.
run(dpkg-deb --extract ${package} ${WORK_DIR}/extracted)
file(READ ${WORK_DIR}/extracted/usr/lib/systemd/user/quorvane-serve.service unit)
expect("${unit}" "\nExecStart=/usr/bin/quorvanectl serve\n" "the package's quorvane-serve.service")

# Debian's own check of the package; its informational tags (hardening of the build's flags and
# the like) pass.
run(lintian --fail-on error,warning ${package})
