# Install rules and the Debian package. Included last by the top-level
# CMakeLists.txt so that every program target already exists. A program that is
# not built in this configuration (e.g. readekl with READEKL_BUILD_GUI=OFF) is
# left out together with the files that belong to it.

include(GNUInstallDirs)

set(READEKL_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

foreach(program readekl ekl ecr-server-sim)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

if(TARGET readekl)
  install(FILES ${READEKL_PACKAGING_DIR}/readekl.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${READEKL_PACKAGING_DIR}/readekl.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

# The nightly archive's systemd units, in the folder systemd reads packaged
# units from; the package enables neither (the job clears journals).
if(TARGET ekl)
  install(FILES ${READEKL_PACKAGING_DIR}/systemd/ekl-archive@.service ${READEKL_PACKAGING_DIR}/systemd/ekl-archive@.timer
    DESTINATION lib/systemd/system)
endif()

# Man pages are made from the programs' own --help and --version, so they
# cannot drift from the options and carry the project version.
find_program(HELP2MAN help2man)
find_program(GZIP gzip)
if(NOT HELP2MAN OR NOT GZIP)
  message(WARNING "help2man or gzip not found: man pages are not built (make deps installs them)")
else()
  set(READEKL_MAN_NAME_ekl "${READEKL_EKL_COMMANDS} the electronic journal of ECR 1 through an ECR Server")
  set(READEKL_MAN_NAME_ecr-server-sim "simulated ECR Server for demonstrations, tests and benchmarks")
  set(man_pages)
  foreach(program ekl ecr-server-sim)
    if(NOT TARGET ${program})
      continue()
    endif()
    set(page ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
      COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1
              "--name=${READEKL_MAN_NAME_${program}}" --output=${page} $<TARGET_FILE:${program}>
      # -n: no name or time stamp in the archive, so the package is reproducible.
      COMMAND ${GZIP} -9nf ${page}
      DEPENDS ${program}
      COMMENT "Generating man page ${program}(1)"
      VERBATIM)
    list(APPEND man_pages ${page}.gz)
  endforeach()
  if(man_pages)
    add_custom_target(readekl_man_pages ALL DEPENDS ${man_pages})
    install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endif()

# Debian package: `cpack` in a build folder, or `make package` from the top.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME readekl)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "readekl maintainers <maintainers@readekl.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's text area draws in Liberation Mono where Courier New is missing,
# and that font has the marks of a CR or LF byte inside a line (← and ↓).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
# The long description; CPack puts the summary line in front and indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "readekl reads the electronic journal (EKL) of cash register 1 from a local
ECR Server and shows it in a window; it can also clear that journal.

The package holds three programs: readekl, the desktop program; ekl, its
command-line companion for scripted journal exports; and ecr-server-sim, a
simulated ECR Server for demonstrations and tests.")
include(CPack)
