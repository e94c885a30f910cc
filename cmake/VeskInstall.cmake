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

# The same for pkg-config: the library and the platform libraries its headers use.
set(VESK_PC_LIBS "-lvesk_qrv")
foreach(lib ${VESK_PLATFORM_LIBS})
  string(APPEND VESK_PC_LIBS " -l${lib}")
endforeach()
# Relative to the file itself, so that the package may be installed under any prefix.
string(REGEX REPLACE "[^/]+" ".." VESK_PC_UP "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/vesk_qrv.pc
  "prefix=\${pcfiledir}/${VESK_PC_UP}\n"
  "libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}\n"
  "includedir=\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}\n"
  "\n"
  "Name: vesk_qrv\n"
  "Description: Graph of engineering artifacts with traversal queries and persistence\n"
  "Version: ${PROJECT_VERSION}\n"
  "Cflags: -I\${includedir}\n"
  "Libs: -L\${libdir} ${VESK_PC_LIBS}\n")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vesk_qrv.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
