# Install rules and the exported package: find_package(Quorvel) gives Quorvel::quorvel,
# Quorvel::host, Quorvel::design and, when the library was built with Qt, Quorvel::qt.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS quorvel quorvel_host EXPORT QuorvelTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The public headers the folders declare (quorvel_public_headers), each where its users include it
# from: those of include/ at the top, those of the host below quorvel/ (as "host/..."). Private
# headers are declared nowhere, so they are not installed.
get_property(_quorvel_public_headers GLOBAL PROPERTY QUORVEL_PUBLIC_HEADERS)
foreach(header IN LISTS _quorvel_public_headers)
  get_filename_component(folder ${header} DIRECTORY)
  string(REGEX REPLACE "^include/?" "" folder "${folder}")
  if(header MATCHES "^host/")
    set(folder quorvel/${folder})
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${folder})
endforeach()
install(EXPORT QuorvelTargets NAMESPACE Quorvel:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Quorvel)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QuorvelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QuorvelConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Quorvel)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuorvelConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuorvelConfig.cmake ${PROJECT_BINARY_DIR}/QuorvelConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Quorvel)
