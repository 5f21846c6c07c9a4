# Install rules and the exported package: find_package(Quorvel) gives Quorvel::quorvel,
# Quorvel::host, Quorvel::design and, when the library was built with Qt, Quorvel::qt.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS quorvel quorvel_host EXPORT QuorvelTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The host's headers, but for those whose opening comment says they are not installed (internal
# to the library), and those of the Qt widget set only when it is built.
file(GLOB_RECURSE _quorvel_host_headers RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/host/*.h)
foreach(header IN LISTS _quorvel_host_headers)
  file(READ ${PROJECT_SOURCE_DIR}/${header} opening LIMIT 400)
  string(TOLOWER "${opening}" opening)
  if(opening MATCHES "not installed" OR (header MATCHES "^host/forms/qt/" AND NOT QUORVEL_QT))
    continue()
  endif()
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quorvel/${folder})
endforeach()
install(EXPORT QuorvelTargets NAMESPACE Quorvel:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Quorvel)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QuorvelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QuorvelConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Quorvel)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuorvelConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuorvelConfig.cmake ${PROJECT_BINARY_DIR}/QuorvelConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Quorvel)
