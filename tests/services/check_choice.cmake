# Configures the project in project/ with one CHOICE of providers and
# checks the outcome: with EXPECT empty the configuration succeeds; else it
# fails and its messages, whitespace folded, hold EXPECT.
#   cmake -DCHOICE=... -DEXPECT=... -DBUILD=<folder> -DKESTROW_CMAKE=<cmake/> -DCXX=<compiler> -P check_choice.cmake
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/project -B ${BUILD} -DCMAKE_CXX_COMPILER=${CXX}
          -DKESTROW_CMAKE=${KESTROW_CMAKE} -DCHOICE=${CHOICE}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "[ \t\r\n]+" " " said "${out}${err}")
if(EXPECT STREQUAL "")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "\"${CHOICE}\" should configure, but: ${said}")
  endif()
  return()
endif()
if(result EQUAL 0)
  message(FATAL_ERROR "\"${CHOICE}\" configured; it should stop with: ${EXPECT}")
endif()
string(FIND "${said}" "${EXPECT}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "\"${CHOICE}\" stopped without saying \"${EXPECT}\"; it said: ${said}")
endif()
