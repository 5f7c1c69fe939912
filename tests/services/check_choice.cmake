# Configures the project in project/ with one CHOICE of providers and
# checks the outcome: with EXPECT empty the configuration succeeds; else it
# fails and its messages, whitespace folded, hold EXPECT. With LINK given,
# the binary calls a PORTS function and is built too: LINK "ok" for a build
# that succeeds, else what the failed build's messages hold.
#   cmake -DCHOICE=... -DEXPECT=... [-DLINK=...] -DBUILD=<folder> -DKESTROW_CMAKE=<cmake/> -DCXX=<compiler>
#         -P check_choice.cmake
set(calls OFF)
if(DEFINED LINK)
  set(calls ON)
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/project -B ${BUILD} -DCMAKE_CXX_COMPILER=${CXX}
          -DKESTROW_CMAKE=${KESTROW_CMAKE} -DCHOICE=${CHOICE} -DCALLS_PORTS=${calls}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "[ \t\r\n]+" " " said "${out}${err}")
if(EXPECT STREQUAL "")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "\"${CHOICE}\" should configure, but: ${said}")
  endif()
  if(NOT DEFINED LINK)
    return()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} RESULT_VARIABLE result OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \t\r\n]+" " " said "${out}${err}")
  if(LINK STREQUAL "ok")
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "\"${CHOICE}\" should link a binary that calls PORTS, but: ${said}")
    endif()
  elseif(result EQUAL 0)
    message(FATAL_ERROR "\"${CHOICE}\" linked a binary that calls PORTS; the link should fail with: ${LINK}")
  else()
    string(FIND "${said}" "${LINK}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "\"${CHOICE}\" failed to link without saying \"${LINK}\"; it said: ${said}")
    endif()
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
