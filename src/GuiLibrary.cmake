# The editor: controls, look-and-feels, editor and overlays, one static library
# on top of the services of src/platform. Sources are picked up by folder, so a
# new file needs no list edit.
file(GLOB VNX_GUI_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/controls/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/lookandfeel/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/editor/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/overlays/*.cpp)

add_library(vnx_gui STATIC ${VNX_GUI_SOURCES})
target_include_directories(vnx_gui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vnx_gui
    PUBLIC vnx_juce vnx_params vnx_processor vnx_platform vnx_resource_data
    PRIVATE vnx_warnings)
vnx_unity_build(vnx_gui)
