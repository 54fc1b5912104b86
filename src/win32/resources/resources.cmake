# The resource script's part in the build: its version header, configured from
# the CMake project, and the files it embeds, so that changing one rebuilds it.
# Included by the program's CMakeLists.txt, which lists kovrel.rc among its sources.
math(EXPR KOVREL_VERSION_MINOR_NUMBER "${PROJECT_VERSION_MINOR}")  # "04" as the number 4
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.rc.h.in
               ${CMAKE_CURRENT_BINARY_DIR}/resources/version.rc.h @ONLY)
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/kovrel.rc APPEND PROPERTY
             INCLUDE_DIRECTORIES ${CMAKE_CURRENT_BINARY_DIR}/resources)
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/kovrel.rc APPEND PROPERTY
             OBJECT_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/kovrel.ico ${CMAKE_CURRENT_LIST_DIR}/kovrel.exe.manifest
                      ${CMAKE_CURRENT_LIST_DIR}/captions_cs.rc)
