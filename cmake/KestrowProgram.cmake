# A program: its main and command line from src/programs, the libraries that
# make it, and one provider for each service it calls (kestrow_link_services):
#   kestrow_program(kestrow-sim SOURCES programs/kestrow_sim.cpp LIBS ...
#     PORTS sim TICKS sim ... CONSOLE linux FILES linux REPLAY off)
# Every program gets its name (the target's) as ProgramName and the shared
# command line. STATIC links it whole, for rescue systems (unless
# KESTROW_STATIC_LINK is off, as for a distribution's package); a build
# without KESTROW_STATIC_PROGRAMS (the sanitizers') leaves such a program out.
function(kestrow_program name)
  kestrow_split_link_arguments("STATIC;SOURCES" link own ${ARGN})
  cmake_parse_arguments(P "STATIC" "" "SOURCES" ${own})
  if(P_STATIC AND NOT KESTROW_STATIC_PROGRAMS)
    return()
  endif()
  add_executable(${name} ${P_SOURCES} ${PROJECT_SOURCE_DIR}/src/programs/program_name.cpp)
  target_compile_definitions(${name} PRIVATE KESTROW_PROGRAM="${name}")
  kestrow_link_services(${name} ${link})
  target_link_libraries(${name} PRIVATE program_command_line)
  if(P_STATIC AND KESTROW_STATIC_LINK)
    target_link_options(${name} PRIVATE -static)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endfunction()
