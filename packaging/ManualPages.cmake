# The manual pages of the four programs, made at build time by help2man from each program's own
# --help, so that a page says what the program says: build/man/<program>.1.gz, installed under
# share/man/man1. Without help2man there are no pages, and the build says so.
include(GNUInstallDirs)

find_program(HELP2MAN help2man)
if(NOT HELP2MAN)
    message(STATUS "help2man not found: the manual pages are not made")
    return()
endif()

# program: the program's name; executable: what runs it; name: the line of the page's NAME section.
function(quorvane_manual_page program executable name)
    set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
    add_custom_command(
        OUTPUT ${page}.gz
        COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1
                "--name=${name}" "--version-string=${PROJECT_VERSION}"
                "--source=Quorvane ${PROJECT_VERSION}" --output=${page} ${executable}
        COMMAND gzip -9nf ${page}
        DEPENDS ${executable}
        COMMENT "Manual page of ${program}"
        VERBATIM)
    add_custom_target(manual_page_${program} ALL DEPENDS ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

quorvane_manual_page(quorvane $<TARGET_FILE:quorvane>
                     "operator's desk for up to sixteen planetarium projectors on one RS-232 line")
quorvane_manual_page(quorvanectl $<TARGET_FILE:quorvanectl>
                     "drive the projectors on Quorvane's RS-232 line from scripts")
quorvane_manual_page(quorvane-sim $<TARGET_FILE:quorvane-sim>
                     "simulate up to sixteen projectors on one serial line")
quorvane_manual_page(quorvane-demo ${CMAKE_CURRENT_SOURCE_DIR}/quorvane-demo
                     "Quorvane on six simulated projectors")
