# The offline geocoder's town table, made at build time from the cities of the
# GNOME weather locations list (Debian package libgweather-4-common; see
# README.md here) and compiled into the engine library.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(TESSALY_TOWNS_SOURCE "/usr/share/libgweather-4/Locations.xml" CACHE FILEPATH
  "The weather locations list the town table is made from")
if(NOT EXISTS "${TESSALY_TOWNS_SOURCE}")
  message(FATAL_ERROR "The town table needs ${TESSALY_TOWNS_SOURCE}: run scripts/install-deps "
                      "(it installs libgweather-4-common) or set TESSALY_TOWNS_SOURCE.")
endif()

set(towns_dir "${PROJECT_BINARY_DIR}/data/towns")
file(MAKE_DIRECTORY "${towns_dir}")
add_custom_command(
  OUTPUT "${towns_dir}/towns.tsv.gz" "${towns_dir}/towns_data.cpp"
  COMMAND Python3::Interpreter "${CMAKE_CURRENT_LIST_DIR}/make_towns.py"
          "${TESSALY_TOWNS_SOURCE}" "${towns_dir}/towns.tsv.gz" "${towns_dir}/towns_data.cpp"
  DEPENDS "${CMAKE_CURRENT_LIST_DIR}/make_towns.py" "${TESSALY_TOWNS_SOURCE}"
  COMMENT "Making the town table of the offline geocoder"
  VERBATIM)

target_sources(tessaly_geocoder PRIVATE "${towns_dir}/towns_data.cpp")
set_source_files_properties("${towns_dir}/towns_data.cpp" PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
target_link_libraries(tessaly_geocoder PRIVATE ZLIB::ZLIB)
