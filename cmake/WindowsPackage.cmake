# The Windows build's package: readekl-VERSION-win64.zip in the build folder
# (`cmake --build build-win64 --target windows_zip`, or `make windows` from the
# top). One folder of the same name holds the programs, a README.txt with CR LF
# line ends, and the licence when the project has one.

set(READEKL_ZIP_NAME readekl-${PROJECT_VERSION}-win64)
set(READEKL_ZIP ${CMAKE_BINARY_DIR}/${READEKL_ZIP_NAME}.zip)
set(stage ${CMAKE_BINARY_DIR}/zip/${READEKL_ZIP_NAME})

configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in ${stage}/README.txt
  @ONLY NEWLINE_STYLE CRLF)

set(zip_programs)
foreach(program readekl ekl ecr-server-sim)
  if(TARGET ${program})
    list(APPEND zip_programs ${program})
  endif()
endforeach()

# The nightly archive's scheduled task (schtasks /create /xml), in the
# encoding Windows writes task files in.
set(READEKL_TASK_XML_SOURCE ${PROJECT_SOURCE_DIR}/packaging/windows/ekl-archive-task.xml)
set(READEKL_TASK_XML_TOOL ${PROJECT_SOURCE_DIR}/cmake/utf16-crlf.sh)

set(zip_files README.txt ekl-archive-task.xml)
set(copy_commands COMMAND sh ${READEKL_TASK_XML_TOOL} ${READEKL_TASK_XML_SOURCE} ${stage}/ekl-archive-task.xml)
foreach(program ${zip_programs})
  list(APPEND zip_files ${program}.exe)
  list(APPEND copy_commands COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${program}> ${stage}/
    COMMAND ${CMAKE_STRIP} ${stage}/${program}.exe)
endforeach()
foreach(licence LICENSE LICENSE.txt COPYING)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${licence})
    configure_file(${PROJECT_SOURCE_DIR}/${licence} ${stage}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
    list(APPEND zip_files LICENSE.txt)
    break()
  endif()
endforeach()
list(TRANSFORM zip_files PREPEND ${READEKL_ZIP_NAME}/ OUTPUT_VARIABLE zip_entries)

find_program(READEKL_ZIP_TOOL zip REQUIRED)
add_custom_command(OUTPUT ${READEKL_ZIP}
  ${copy_commands}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${READEKL_ZIP}
  # -X: no Unix attributes or owners, the same archive from the same files.
  COMMAND ${READEKL_ZIP_TOOL} -X -q ${READEKL_ZIP} ${zip_entries}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/zip
  DEPENDS ${zip_programs} ${stage}/README.txt ${READEKL_TASK_XML_SOURCE} ${READEKL_TASK_XML_TOOL}
  COMMENT "Packing ${READEKL_ZIP_NAME}.zip"
  VERBATIM)
# Part of the build, so that its test finds it.
add_custom_target(windows_zip ALL DEPENDS ${READEKL_ZIP})
set(READEKL_ZIP_PROGRAMS ${zip_programs})
if("LICENSE.txt" IN_LIST zip_files)
  set(READEKL_ZIP_LICENCE 1)
else()
  set(READEKL_ZIP_LICENCE 0)
endif()

# What the zip holds, and that its programs start (tests/windows/check_zip.sh).
if(READEKL_BUILD_TESTS)
  add_test(NAME windows_zip_contents
    COMMAND sh ${PROJECT_SOURCE_DIR}/tests/windows/check_zip.sh ${CMAKE_COMMAND} ${READEKL_ZIP}
            ${CMAKE_CROSSCOMPILING_EMULATOR} ${PROJECT_VERSION} ${READEKL_ZIP_LICENCE} ${READEKL_ZIP_PROGRAMS})
  set_tests_properties(windows_zip_contents PROPERTIES LABELS core)
endif()
