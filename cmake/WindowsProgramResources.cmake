# readekl_windows_resources(target description): a Windows program's manifest
# (no elevation, long paths) and version resource, from the templates in
# packaging/windows. readekl.exe has resources of its own (src/win32).
function(readekl_windows_resources target description)
  set(READEKL_PROGRAM ${target})
  set(READEKL_PROGRAM_DESCRIPTION "${description}")
  set(READEKL_PROGRAM_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.manifest.in ${READEKL_PROGRAM_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}.rc PROPERTIES
    OBJECT_DEPENDS ${READEKL_PROGRAM_MANIFEST})
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
endfunction()
