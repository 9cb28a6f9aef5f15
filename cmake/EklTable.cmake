# ekl's command table, src/cli/EklCommandWords.txt, read once for ekl itself
# and for the texts the build makes (ekl's man page, the Windows README.txt):
#   cli/EklCommandWords.h  the header ekl is built with: TEklCommand and each
#                         command's word and what it does, in the build folder
#                         (READEKL_EKL_WORDS_INCLUDE is its include root)
#   READEKL_EKL_COMMANDS  ekl's command words as a person lists them ("read, clear or archive")
#   READEKL_EKL_DOES      what they do ("reads, clears or archives")
#   READEKL_DEFAULT_HOST, READEKL_DEFAULT_PORT  the ECR Server's default endpoint,
#                         from src/protocol/EcrSrvConstants.h
set(READEKL_EKL_TABLE ${PROJECT_SOURCE_DIR}/src/cli/EklCommandWords.txt)
set(protocol_facts ${PROJECT_SOURCE_DIR}/src/protocol/EcrSrvConstants.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${READEKL_EKL_TABLE} ${protocol_facts})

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

# Every line is a comment, blank, or a command: "Name word does". Anything else
# stops the configuration, so no command is ever left out unseen.
file(STRINGS ${READEKL_EKL_TABLE} lines)
set(names)
set(words)
set(does)
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*(#.*)?$")
    continue()
  endif()
  if(NOT line MATCHES "^([A-Z][A-Za-z]*) ([a-z]+) ([a-z]+)$")
    message(FATAL_ERROR "${READEKL_EKL_TABLE}: not a command line (Name word does): '${line}'")
  endif()
  if(CMAKE_MATCH_1 IN_LIST names OR CMAKE_MATCH_2 IN_LIST words)
    message(FATAL_ERROR "${READEKL_EKL_TABLE}: command given twice: '${line}'")
  endif()
  list(APPEND names ${CMAKE_MATCH_1})
  list(APPEND words ${CMAKE_MATCH_2})
  list(APPEND does ${CMAKE_MATCH_3})
endforeach()
if(NOT words)
  message(FATAL_ERROR "No command lines found in ${READEKL_EKL_TABLE}")
endif()
readekl_listed(READEKL_EKL_COMMANDS ${words})
readekl_listed(READEKL_EKL_DOES ${does})

set(enum_values "None")
set(rows "")
foreach(name word done IN ZIP_LISTS names words does)
  string(APPEND enum_values ", ${name}")
  string(APPEND rows "    {TEklCommand::${name}, \"${word}\", \"${done}\"},\n")
endforeach()
# A root of its own that holds only cli/, as a layer's include root does.
set(READEKL_EKL_WORDS_INCLUDE ${PROJECT_BINARY_DIR}/generated/cli)
# Rewritten only when it changes, so a new configuration rebuilds nothing.
file(CONFIGURE OUTPUT ${READEKL_EKL_WORDS_INCLUDE}/cli/EklCommandWords.h @ONLY CONTENT [=[
#pragma once
// Made by cmake/EklTable.cmake from src/cli/EklCommandWords.txt: edit that file.
// ekl's commands, in the order of the usage line and --help.

#include <string_view>

enum class TEklCommand { @enum_values@ };

struct TEklCommandWords {
    TEklCommand Command;
    std::string_view Word, Does;  // the word typed; what it does ("reads")
};

inline constexpr TEklCommandWords EklCommandWords[] = {
@rows@};
]=])

file(READ ${protocol_facts} facts)
string(REGEX MATCH "DefaultHost = \"([0-9.]+)\"" _ "${facts}")
set(READEKL_DEFAULT_HOST ${CMAKE_MATCH_1})
string(REGEX MATCH "DefaultPort = ([0-9]+)" _ "${facts}")
set(READEKL_DEFAULT_PORT ${CMAKE_MATCH_1})
if(NOT READEKL_DEFAULT_HOST OR NOT READEKL_DEFAULT_PORT)
  message(FATAL_ERROR "No default endpoint found in ${protocol_facts}")
endif()
