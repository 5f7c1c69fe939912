# Every target lists its sources: a file that is not listed is not built,
# and a listed file that is missing stops the configuration.

# A static library of the system or of a backend. Its headers are included
# from src/ as "folder/name.h".
function(kestrow_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  if(L_LIBS)
    target_link_libraries(${name} PUBLIC ${L_LIBS})
  endif()
endfunction()

# A program: its main and command line from src/programs, and the libraries
# that make it (the system, one replay switch, one backend per service).
# Every program gets its name (the target's) as ProgramName and the shared
# command line. STATIC links it whole, for rescue systems (unless
# KESTROW_STATIC_LINK is off, as for a distribution's package); a build
# without KESTROW_STATIC_PROGRAMS (the sanitizers') leaves such a program out.
function(kestrow_program name)
  cmake_parse_arguments(P "STATIC" "" "SOURCES;LIBS" ${ARGN})
  if(P_STATIC AND NOT KESTROW_STATIC_PROGRAMS)
    return()
  endif()
  add_executable(${name} ${P_SOURCES} ${PROJECT_SOURCE_DIR}/src/programs/program_name.cpp)
  target_compile_definitions(${name} PRIVATE KESTROW_PROGRAM="${name}")
  target_link_libraries(${name} PRIVATE "$<LINK_GROUP:RESCAN,${P_LIBS}>" program_command_line)
  if(P_STATIC AND KESTROW_STATIC_LINK)
    target_link_options(${name} PRIVATE -static)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endfunction()

# A GoogleTest binary, each of its tests registered with ctest under LABEL:
#   unit     in-process, on the simulated PC or a backend alone
#   program  runs a built program of the project as a child
#   pty      runs on pseudo-terminals
#   e2e      boots the QEMU guest (registered in tests/e2e)
# LIBS are linked as one group, so the backends resolve the seam in any order.
# A test binary's ProgramName is its own name.
function(kestrow_test name)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/src/programs/program_name.cpp)
  target_compile_definitions(${name} PRIVATE KESTROW_PROGRAM="${name}")
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  string(REPLACE ";" "," libs "${T_LIBS}")
  target_link_libraries(${name} PRIVATE "$<LINK_GROUP:RESCAN,${libs}>" GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${T_LABEL})
endfunction()
