# What `cmake --install` puts where. The live programs go to sbin: they need
# root, as smartctl and hdparm do. The simulated PC's programs and
# kestrow-room, which reads a collector's files, need nothing and go to bin.
foreach(program kestrow kestrow-replay kestrow-capture)
  if(TARGET ${program})
    install(TARGETS ${program} DESTINATION ${CMAKE_INSTALL_SBINDIR})
  endif()
endforeach()
install(TARGETS kestrow-sim kestrow-capture-sim kestrow-room DESTINATION ${CMAKE_INSTALL_BINDIR})

# The doc folder: the README with the manual's pages beside it in doc/, as
# the README's links expect them, the JSON output's schema beside the page
# that links to it, and the copyright and change log a Debian package
# carries there.
install(FILES README.md packaging/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY doc/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc FILES_MATCHING PATTERN "*.md"
  PATTERN "kestrow-json.schema.json")
set(changelog ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${PROJECT_SOURCE_DIR}/packaging/debian/changelog ${changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog VERBATIM)
add_custom_target(changelog ALL DEPENDS ${changelog})
install(FILES ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
