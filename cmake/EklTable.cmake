# What the texts the build makes (ekl's man page, the Windows README.txt) take
# from the sources, so that they say what the programs do:
#   READEKL_EKL_COMMANDS  ekl's command words as a person lists them, from the
#                         table of src/cli/EklOptions.cpp ("read, clear or archive")
#   READEKL_EKL_DOES      what they do, from the same rows ("reads, clears or archives")
#   READEKL_DEFAULT_HOST, READEKL_DEFAULT_PORT  the ECR Server's default endpoint,
#                         from src/protocol/EcrSrvConstants.h
set(ekl_table ${PROJECT_SOURCE_DIR}/src/cli/EklOptions.cpp)
set(protocol_facts ${PROJECT_SOURCE_DIR}/src/protocol/EcrSrvConstants.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ekl_table} ${protocol_facts})

# words as a person lists them: "a", "a or b", "a, b or c".
function(readekl_listed out)
  set(words ${ARGN})
  list(POP_BACK words last)
  if(words)
    list(JOIN words ", " head)
    set(${out} "${head} or ${last}" PARENT_SCOPE)
  else()
    set(${out} "${last}" PARENT_SCOPE)
  endif()
endfunction()

# A row of the table begins: {TEklCommand::Name, "word", "does",
file(STRINGS ${ekl_table} rows REGEX "^ +{TEklCommand::[A-Za-z]+, \"[a-z]+\", \"[a-z]+\",")
set(words)
set(does)
foreach(row IN LISTS rows)
  string(REGEX MATCH "\"([a-z]+)\", \"([a-z]+)\"" _ "${row}")
  list(APPEND words ${CMAKE_MATCH_1})
  list(APPEND does ${CMAKE_MATCH_2})
endforeach()
if(NOT words)
  message(FATAL_ERROR "No command rows found in ${ekl_table}")
endif()
readekl_listed(READEKL_EKL_COMMANDS ${words})
readekl_listed(READEKL_EKL_DOES ${does})

file(READ ${protocol_facts} facts)
string(REGEX MATCH "DefaultHost = \"([0-9.]+)\"" _ "${facts}")
set(READEKL_DEFAULT_HOST ${CMAKE_MATCH_1})
string(REGEX MATCH "DefaultPort = ([0-9]+)" _ "${facts}")
set(READEKL_DEFAULT_PORT ${CMAKE_MATCH_1})
if(NOT READEKL_DEFAULT_HOST OR NOT READEKL_DEFAULT_PORT)
  message(FATAL_ERROR "No default endpoint found in ${protocol_facts}")
endif()
