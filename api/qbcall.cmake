# The installable library: libqbcall.so.N (the 128 routines as C functions
# and the qbcall_* interface, nothing else exported) and libqbcall.a.
set(QBCALL_API_SOURCES ${CMAKE_CURRENT_LIST_DIR}/qbcall.cpp ${CMAKE_CURRENT_LIST_DIR}/exports.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sessions.cpp)

# The version script: the exported names, read from the routine tables.
set(QBCALL_EXPORTED_ROUTINES)
foreach(dir IN LISTS QBCALL_ROUTINE_DIRS)
  file(STRINGS ${PROJECT_SOURCE_DIR}/${dir}/routines.def entries REGEX "^QBCALL_ROUTINE\\([A-Z0-9]+,")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^QBCALL_ROUTINE\\(([A-Z0-9]+),.*" "\\1" routine "${entry}")
    list(APPEND QBCALL_EXPORTED_ROUTINES ${routine})
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/routines.def)
endforeach()
list(JOIN QBCALL_EXPORTED_ROUTINES ";\n    " QBCALL_EXPORTED_LINES)
set(QBCALL_VERSION_SCRIPT ${PROJECT_BINARY_DIR}/qbcall.map)
file(WRITE ${QBCALL_VERSION_SCRIPT}.in "QBCALL_${PROJECT_VERSION_MAJOR} {\n  global:\n    qbcall_*;\n    ${QBCALL_EXPORTED_LINES};\n  local:\n    *;\n};\n")
configure_file(${QBCALL_VERSION_SCRIPT}.in ${QBCALL_VERSION_SCRIPT} COPYONLY)

add_library(qbcall_shared SHARED ${QBCALL_API_SOURCES} ${CMAKE_CURRENT_LIST_DIR}/not_executable.cpp)
add_library(qbcall_static STATIC ${QBCALL_API_SOURCES})
foreach(lib qbcall_shared qbcall_static)
  target_include_directories(${lib} PUBLIC
      $<BUILD_INTERFACE:${CMAKE_CURRENT_LIST_DIR}/include>
      $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_include_directories(${lib} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${lib} PRIVATE ${QBCALL_WARNINGS})
  set_target_properties(${lib} PROPERTIES OUTPUT_NAME qbcall EXPORT_NAME qbcall)
endforeach()
target_link_libraries(qbcall_shared PRIVATE qbcall_host)
set_target_properties(qbcall_shared PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${QBCALL_VERSION_SCRIPT})
target_link_options(qbcall_shared PRIVATE
    -Wl,--version-script=${QBCALL_VERSION_SCRIPT} -Wl,--exclude-libs,ALL -Wl,-e,qbcall_run_as_program)
# The static library holds the whole library, core and caller included, so
# that a consumer links one archive.
target_sources(qbcall_static PRIVATE $<TARGET_OBJECTS:qbcall_core> $<TARGET_OBJECTS:qbcall_host>)
# The names find_package(qbcall) gives, for a project that adds qbcall with
# add_subdirectory.
add_library(qbcall::qbcall ALIAS qbcall_shared)
add_library(qbcall::qbcall_static ALIAS qbcall_static)

# Installation: the command, both libraries, the headers, the CMake package,
# qbcall.pc, the BASIC include file, the examples and the man page.
set_target_properties(qbcall_shared PROPERTIES EXPORT_NAME qbcall)
set_target_properties(qbcall_static PROPERTIES EXPORT_NAME qbcall_static)
# A static consumer links the C++ runtime that the library is written in.
target_link_libraries(qbcall_static INTERFACE $<INSTALL_INTERFACE:stdc++> $<INSTALL_INTERFACE:m>)
# The command finds these two from its own place: installed, this folder
# seen from the bin folder; in the build tree, the source's examples/.
file(RELATIVE_PATH QBCALL_INCLUDE_FROM_BIN "/${CMAKE_INSTALL_BINDIR}" "/${CMAKE_INSTALL_DATADIR}/qbcall")
set_property(SOURCE ${PROJECT_SOURCE_DIR}/cli/program_source.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    QBCALL_INCLUDE_FROM_BIN="${QBCALL_INCLUDE_FROM_BIN}" QBCALL_BUILD_DIR="${PROJECT_BINARY_DIR}"
    QBCALL_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
if(NOT QBCALL_INSTALL)
  return()
endif()
install(TARGETS qbcall_shared qbcall_static EXPORT qbcallTargets
    # Executable, as it has an entry point: run, it says it is a library.
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/include/qbcall DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
set(QBCALL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/qbcall)
install(EXPORT qbcallTargets NAMESPACE qbcall:: DESTINATION ${QBCALL_CMAKE_DIR})
include(CMakePackageConfigHelpers)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/qbcallConfig.cmake.in
    ${PROJECT_BINARY_DIR}/qbcallConfig.cmake INSTALL_DESTINATION ${QBCALL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/qbcallConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/qbcallConfig.cmake ${PROJECT_BINARY_DIR}/qbcallConfigVersion.cmake
    DESTINATION ${QBCALL_CMAKE_DIR})
file(RELATIVE_PATH QBCALL_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
configure_file(${PROJECT_SOURCE_DIR}/cmake/qbcall.pc.in ${PROJECT_BINARY_DIR}/qbcall.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/qbcall.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
install(FILES ${PROJECT_SOURCE_DIR}/examples/qblib.bi ${PROJECT_SOURCE_DIR}/examples/qb.bi DESTINATION ${CMAKE_INSTALL_DATADIR}/qbcall)

# The command, with its man page, the documentation and the examples.
if(QBCALL_COMMAND)
install(TARGETS qbcall RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/docs/man/qbcall.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The documentation keeps the source tree's layout, so that the links
# between the README, the documents and the pictures hold where installed.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/LICENSE
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
    FILES_MATCHING PATTERN "*.md" PATTERN "*.png" PATTERN "man" EXCLUDE)
endif()

# cpack -G DEB, for systems without debhelper: one package with all of it.
# Debian's own packages are built from debian/ (dpkg-buildpackage).
set(CPACK_PACKAGE_NAME qbcall)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "qbcall maintainers <maintainers@users.noreply.c-seed-2f299a97.example>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "BASIC CALL routine library on a model of the PC, with its runner")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# --window loads SDL2 at run time when asked for; everything else runs without it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libsdl2-2.0-0")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
