# A GoogleTest binary, each of its tests registered with ctest under LABEL:
#   unit     in-process, on the simulated PC or a backend alone
#   program  runs a built program of the project as a child
#   pty      runs on pseudo-terminals
#   e2e      boots the QEMU guest (registered in tests/e2e)
# Its libraries and one provider for each service it calls, as
# kestrow_link_services takes them. A test binary's ProgramName is its own name.
function(kestrow_test name)
  kestrow_split_link_arguments("LABEL;SOURCES" link own ${ARGN})
  cmake_parse_arguments(T "" "LABEL" "SOURCES" ${own})
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/src/programs/program_name.cpp)
  target_compile_definitions(${name} PRIVATE KESTROW_PROGRAM="${name}")
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  kestrow_link_services(${name} ${link})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${T_LABEL})
endfunction()

# A test binary that runs built programs: kestrow_test_runs(TEST MACRO
# program ...) names each program's path as MACRO and builds it first.
function(kestrow_test_runs test)
  while(ARGN)
    list(POP_FRONT ARGN macro program)
    if(TARGET ${program})
      target_compile_definitions(${test} PRIVATE ${macro}="$<TARGET_FILE:${program}>")
      add_dependencies(${test} ${program})
    endif()
  endwhile()
endfunction()
