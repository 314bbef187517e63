# The Windows program: icon, version information and manifest as resources, no console
# window; the zip and the installer are made by scripts/build-windows.
target_sources(gildrake PRIVATE ${CMAKE_SOURCE_DIR}/resources/windows/gildrake.rc)
set_target_properties(gildrake PROPERTIES WIN32_EXECUTABLE TRUE)
set_source_files_properties(${CMAKE_SOURCE_DIR}/resources/windows/gildrake.rc PROPERTIES
    OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/resources/windows/gildrake.ico;${CMAKE_SOURCE_DIR}/resources/windows/gildrake.manifest")
