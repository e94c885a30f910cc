# `cmake --install` puts the library, its public headers and the platform libraries it needs in
# place, with a package that `find_package(vesk_qrv)` finds.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VESK_PLATFORM_LIBS corvel jw vesk_utils kelo rk_ixo vesk_model zel_datasource)
install(TARGETS vesk_qrv ${VESK_PLATFORM_LIBS}
  EXPORT vesk_qrvTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
foreach(lib ${VESK_PLATFORM_LIBS})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/${lib}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endforeach()
foreach(sub ${VESK_SUBSYSTEM_DIRS})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${sub}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endforeach()
install(EXPORT vesk_qrvTargets NAMESPACE vesk_qrv:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vesk_qrv)

file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/vesk_qrvConfig.cmake
  "include(CMakeFindDependencyMacro)\n"
  "find_dependency(Boost 1.74)\n"
  "include(\${CMAKE_CURRENT_LIST_DIR}/vesk_qrvTargets.cmake)\n")
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/vesk_qrvConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vesk_qrvConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/vesk_qrvConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vesk_qrv)
