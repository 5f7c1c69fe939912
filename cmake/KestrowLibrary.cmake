# Every target lists its sources: a file that is not listed is not built,
# and a listed file that is missing stops the configuration.

# A static library of the system or of a backend. Its headers are included
# from src/ as "folder/name.h". Every one is listed in the global property
# KESTROW_LIBRARIES.
function(kestrow_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  set_property(GLOBAL APPEND PROPERTY KESTROW_LIBRARIES ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  if(L_LIBS)
    target_link_libraries(${name} PUBLIC ${L_LIBS})
  endif()
endfunction()
