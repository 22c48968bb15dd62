# The program's version has one source: project(... VERSION ...) in the top CMakeLists.txt.
# generated/common/BuildVersion.h holds the text the programs show ("0.1.0", or "0.1.0+1a2b3c4"
# when built from a git checkout). It is written at configure time and refreshed on every build,
# so a new commit shows without configuring again.
set(TARVEK_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
set(TARVEK_VERSION_HEADER ${TARVEK_GENERATED_DIR}/common/BuildVersion.h)
set(_tarvek_write_version
  ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DVERSION=${PROJECT_VERSION}
  -DOUTPUT=${TARVEK_VERSION_HEADER} -P ${PROJECT_SOURCE_DIR}/cmake/WriteVersion.cmake)
execute_process(COMMAND ${_tarvek_write_version})
add_custom_target(tarvek_version_header
  COMMAND ${_tarvek_write_version}
  BYPRODUCTS ${TARVEK_VERSION_HEADER}
  VERBATIM)
