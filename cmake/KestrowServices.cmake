# The services a binary chooses when it is linked: the platform seam (ports,
# ticks, PCI BIOS, multiplex, console, files, kernel disks) and the replay
# switch. The system calls plain functions (PortReadByte, TickCount,
# BiosPciCall, KernelDiskCommand, ...); for each service, one library per
# backend defines them, a provider. A binary names one provider for each
# service it calls, so two definitions of a function never meet in one
# link: no order of libraries can pick one silently.
#
#   kestrow_service(PORTS platform_ports)   a service; provider P is the
#                                           library platform_ports_P
#   kestrow_provider(PORTS sim SOURCES ... LIBS ...)
#                                           the library platform_ports_sim
#   kestrow_link_services(target LIBS ... PORTS sim TICKS linux ...)
#                                           links the libraries and the
#                                           provider named for each service
#
# A service a binary does not name is left out of its link: a call into it
# is then an undefined reference, which the linker refuses. Configuring
# stops only where the linker would say nothing: two providers named for
# one service, or a library among LIBS that brings a provider in behind
# the choice.
#
# Adding a service is one kestrow_service line and a provider library per
# backend; the link of each binary that calls it and names no provider for
# it then fails on the service's functions.

function(kestrow_service service stem)
  set_property(GLOBAL APPEND PROPERTY KESTROW_SERVICES ${service})
  set_property(GLOBAL PROPERTY KESTROW_SERVICE_${service}_STEM ${stem})
endfunction()

# A provider is a kestrow_library (SOURCES, LIBS) that no other library may
# link: only a binary's choice brings it in.
function(kestrow_provider service provider)
  get_property(stem GLOBAL PROPERTY KESTROW_SERVICE_${service}_STEM)
  if(NOT stem)
    message(FATAL_ERROR "kestrow_provider(${service} ${provider}): ${service} is not a service; "
                        "declare it first with kestrow_service(${service} <library stem>)")
  endif()
  kestrow_library(${stem}_${provider} ${ARGN})
  set_target_properties(${stem}_${provider} PROPERTIES KESTROW_PROVIDES "${service} ${provider}")
  set_property(GLOBAL APPEND PROPERTY KESTROW_SERVICE_${service}_PROVIDERS ${provider})
endfunction()

# Sets out to the chain of libraries from lib to the first provider it
# brings in ("test_support -> platform_ports_sim"), or to nothing. The
# variable named by seen_var holds the libraries already walked.
function(_kestrow_provider_under lib seen_var out)
  set(${out} "" PARENT_SCOPE)
  if(NOT TARGET ${lib} OR lib IN_LIST ${seen_var})
    return()
  endif()
  list(APPEND ${seen_var} ${lib})
  set(${seen_var} ${${seen_var}} PARENT_SCOPE)
  get_target_property(provides ${lib} KESTROW_PROVIDES)
  if(provides)
    set(${out} "${lib}" PARENT_SCOPE)
    return()
  endif()
  get_target_property(imported ${lib} IMPORTED)
  if(imported)
    return()
  endif()
  get_target_property(deps ${lib} LINK_LIBRARIES)
  foreach(dep IN LISTS deps)
    _kestrow_provider_under(${dep} ${seen_var} found)
    set(${seen_var} ${${seen_var}} PARENT_SCOPE)
    if(found)
      set(${out} "${lib} -> ${found}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# Appends to the variable named by out_var the project's static libraries
# that lib links, lib first, each once.
function(_kestrow_static_closure lib out_var)
  if(NOT TARGET ${lib} OR lib IN_LIST ${out_var})
    return()
  endif()
  get_target_property(imported ${lib} IMPORTED)
  get_target_property(type ${lib} TYPE)
  if(imported OR NOT type STREQUAL "STATIC_LIBRARY")
    return()
  endif()
  list(APPEND ${out_var} ${lib})
  get_target_property(deps ${lib} LINK_LIBRARIES)
  foreach(dep IN LISTS deps)
    _kestrow_static_closure(${dep} ${out_var})
  endforeach()
  set(${out_var} ${${out_var}} PARENT_SCOPE)
endfunction()

# Links target with LIBS and, for each service named, its provider:
# SERVICE provider. Configuring stops when a service is named twice, names
# a provider that does not exist, or when LIBS bring one in.
function(kestrow_link_services target)
  get_property(services GLOBAL PROPERTY KESTROW_SERVICES)
  cmake_parse_arguments(S "" "" "LIBS;${services}" ${ARGN})
  if(S_UNPARSED_ARGUMENTS)
    string(REPLACE ";" " " words "${S_UNPARSED_ARGUMENTS}")
    string(REPLACE ";" ", " named "${services}")
    message(FATAL_ERROR "${target}: \"${words}\" is neither LIBS nor a service (the services: ${named})")
  endif()
  set(chosen)
  foreach(service IN LISTS services)
    get_property(stem GLOBAL PROPERTY KESTROW_SERVICE_${service}_STEM)
    get_property(providers GLOBAL PROPERTY KESTROW_SERVICE_${service}_PROVIDERS)
    set(given ${S_${service}})
    list(LENGTH given count)
    if(count EQUAL 0)
      continue()
    endif()
    string(REPLACE ";" ", " offered "${providers}")
    foreach(word IN LISTS given)
      if(NOT word IN_LIST providers)
        set(hint "")
        if(word STREQUAL "none")
          set(hint " (a binary that calls nothing of ${service} leaves it out)")
        elseif(word MATCHES "^[A-Z_]+$")
          string(REPLACE ";" ", " named "${services}")
          set(hint " (nor is ${word} a service: the services are ${named})")
        endif()
        message(FATAL_ERROR "${target}: ${service} has no provider \"${word}\": name one of ${offered}${hint}")
      endif()
    endforeach()
    if(count GREATER 1)
      string(REPLACE ";" " and " both "${given}")
      message(FATAL_ERROR "${target}: two providers for ${service}, ${both}: a binary links one provider per service")
    endif()
    list(APPEND chosen ${stem}_${given})
  endforeach()
  set(_kestrow_seen)
  foreach(lib IN LISTS S_LIBS)
    _kestrow_provider_under(${lib} _kestrow_seen found)
    if(found)
      string(REGEX REPLACE ".* " "" provider_library "${found}")
      get_target_property(provides ${provider_library} KESTROW_PROVIDES)
      message(FATAL_ERROR "${target}: LIBS bring in a provider (${found}): choose it as \"${provides}\" "
                          "instead, and let no library link a provider")
    endif()
  endforeach()
  # The libraries and all they stand on link as one group: they call each
  # other in both directions (the system calls the providers, the simulated
  # model calls the ATA layer), and with one provider per service no order
  # within the group can choose between two definitions.
  # Anything else (an imported library) links as usual.
  set(group)
  set(plain)
  foreach(lib IN LISTS S_LIBS chosen)
    _kestrow_static_closure(${lib} group)
    if(NOT lib IN_LIST group)
      list(APPEND plain ${lib})
    endif()
  endforeach()
  if(group)
    string(REPLACE ";" "," group "${group}")
    target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${group}>")
  endif()
  if(plain)
    target_link_libraries(${target} PRIVATE ${plain})
  endif()
endfunction()

# For functions that take kestrow_link_services' arguments among their own
# (kestrow_program, kestrow_test): splits ARGN into those (link_out) and the
# ones after the caller's own keywords (own_out).
function(kestrow_split_link_arguments own_keywords link_out own_out)
  get_property(services GLOBAL PROPERTY KESTROW_SERVICES)
  set(link_keywords LIBS ${services})
  set(link)
  set(own)
  set(into own)
  foreach(arg IN LISTS ARGN)
    if(arg IN_LIST link_keywords)
      set(into link)
    elseif(arg IN_LIST own_keywords)
      set(into own)
    endif()
    list(APPEND ${into} "${arg}")
  endforeach()
  set(${link_out} ${link} PARENT_SCOPE)
  set(${own_out} ${own} PARENT_SCOPE)
endfunction()
