# Manual pages written by help2man from each program's --help at build time,
# compressed as Debian wants them and installed to share/man/man1.
find_program(ZONALIS_HELP2MAN help2man)
find_program(ZONALIS_GZIP gzip)
if(NOT ZONALIS_HELP2MAN OR NOT ZONALIS_GZIP)
  message(STATUS "help2man or gzip missing: no manual pages")
endif()

# zonalis_man_page(TARGET "what it does, for the NAME line")
function(zonalis_man_page target description)
  if(NOT ZONALIS_HELP2MAN OR NOT ZONALIS_GZIP)
    return()
  endif()
  set(dir ${PROJECT_BINARY_DIR}/man)
  set(page ${dir}/${target}.1)
  # The version comes from the project, so that a program is asked nothing
  # but --help; every program answers --version too (tested).
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${ZONALIS_HELP2MAN} --no-info --no-discard-stderr --section=1
            --name=${description} --version-string=${PROJECT_VERSION}
            --output=${page} $<TARGET_FILE:${target}>
    COMMAND ${ZONALIS_GZIP} -9nf ${page}
    DEPENDS ${target}
    COMMENT "Writing the manual page of ${target}"
    VERBATIM)
  add_custom_target(${target}-man ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
