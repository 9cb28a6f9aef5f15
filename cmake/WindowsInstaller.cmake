# The Windows installer: readekl-VERSION-x64.msi in the build folder, made with
# wixl (msitools) from packaging/windows/readekl.wxs, by every build (`make
# windows` from the top). It needs all three programs and the icon; without them
# the build has no installer, and the target windows_msi says what is missing.
#
# Included after src/ (the programs exist) and before tests/ (whose upgrade test
# builds a second MSI of a later version with readekl_add_msi).

find_program(READEKL_WIXL wixl REQUIRED)

# Never change it: a newer MSI finds the installed one by this code and replaces it.
set(READEKL_MSI_UPGRADE_CODE D36E5BD7-77B9-474F-9BC8-9156CFC1B197)
set(READEKL_MSI_MANUFACTURER "readekl maintainers")
# The icon of the Start-menu shortcut and of the entry in Apps & features.
if(NOT DEFINED READEKL_WINDOWS_ICON)
  set(READEKL_WINDOWS_ICON ${PROJECT_SOURCE_DIR}/packaging/windows/readekl.ico)
endif()
set(READEKL_MSI_PROGRAMS readekl ekl ecr-server-sim)

# The licence goes in when the project has one, as in the zip.
file(GLOB READEKL_MSI_LICENCE LIST_DIRECTORIES false
  ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/LICENSE.txt ${PROJECT_SOURCE_DIR}/COPYING)
list(SUBLIST READEKL_MSI_LICENCE 0 1 READEKL_MSI_LICENCE)

# readekl_add_msi(TARGET OUTPUT VERSION): builds OUTPUT, the installer of the
# given version, from this build's programs; wixl reads them from a folder of
# their own next to OUTPUT, with README.txt (CR LF), the icon and the licence.
function(readekl_add_msi target output version)
  get_filename_component(name ${output} NAME_WLE)
  get_filename_component(out_dir ${output} DIRECTORY)
  set(stage ${out_dir}/${name})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in ${stage}/README.txt
    @ONLY NEWLINE_STYLE CRLF)
  set(defines -D Version=${version} -D UpgradeCode=${READEKL_MSI_UPGRADE_CODE}
    -D "Manufacturer=${READEKL_MSI_MANUFACTURER}")
  # The same-version upgrade row reaches up to the next patch version.
  string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$" matched ${version})
  math(EXPR next_patch "${CMAKE_MATCH_3} + 1")
  list(APPEND defines -D NextVersion=${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${next_patch})
  if(READEKL_MSI_LICENCE)
    configure_file(${READEKL_MSI_LICENCE} ${stage}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
    list(APPEND defines -D Licence=yes)
  endif()
  set(copy_commands COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/utf16-crlf.sh
    ${PROJECT_SOURCE_DIR}/packaging/windows/ekl-archive-task.xml ${stage}/ekl-archive-task.xml)
  foreach(program ${READEKL_MSI_PROGRAMS})
    list(APPEND copy_commands COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${program}> ${stage}/
      COMMAND ${CMAKE_STRIP} ${stage}/${program}.exe)
  endforeach()
  set(wxs ${PROJECT_SOURCE_DIR}/packaging/windows/readekl.wxs)
  add_custom_command(OUTPUT ${output}
    ${copy_commands}
    COMMAND ${CMAKE_COMMAND} -E copy ${READEKL_WINDOWS_ICON} ${stage}/readekl.ico
    # wixl 0.101 takes source files only by names relative to where it runs.
    COMMAND ${READEKL_WIXL} --arch x64 ${defines} --output ${output} ${wxs}
    WORKING_DIRECTORY ${stage}
    DEPENDS ${READEKL_MSI_PROGRAMS} ${wxs} ${stage}/README.txt ${READEKL_WINDOWS_ICON} ${READEKL_MSI_LICENCE}
            ${PROJECT_SOURCE_DIR}/packaging/windows/ekl-archive-task.xml
    COMMENT "Building the installer ${output}"
    VERBATIM)
  # Part of the build, as the zip is, so that the tests find it.
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()

set(missing)
foreach(program ${READEKL_MSI_PROGRAMS})
  if(NOT TARGET ${program})
    list(APPEND missing ${program}.exe)
  endif()
endforeach()
if(NOT EXISTS ${READEKL_WINDOWS_ICON})
  list(APPEND missing ${READEKL_WINDOWS_ICON})
endif()
if(missing)
  list(JOIN missing ", " missing)
  message(STATUS "No Windows installer: this build lacks ${missing}")
  add_custom_target(windows_msi
    COMMAND ${CMAKE_COMMAND} -E echo "The installer needs ${missing}"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
else()
  set(READEKL_MSI ${CMAKE_BINARY_DIR}/readekl-${PROJECT_VERSION}-x64.msi)
  readekl_add_msi(windows_msi ${READEKL_MSI} ${PROJECT_VERSION})
endif()
