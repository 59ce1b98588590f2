# The editor: controls, look-and-feels, editor and overlays. The four folders
# use each other both ways, so they are one static library. Sources are picked
# up by folder, so a new file needs no list edit.
file(GLOB VNX_GUI_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/controls/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/lookandfeel/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/editor/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/overlays/*.cpp)

add_library(vnx_gui STATIC ${VNX_GUI_SOURCES})
target_include_directories(vnx_gui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vnx_gui
    PUBLIC vnx_juce vnx_params vnx_processor vnx_resource_data
    PRIVATE vnx_warnings)
vnx_unity_build(vnx_gui)

# The maker's web site and support address: one place for the program's links
# (WebAddresses.h includes the generated header) and the plug-in's company
# website and e-mail (src/plugin/CMakeLists.txt).
set(VNX_COMPANY_WEBSITE "https://vantrell-labs.invalid")
set(VNX_SUPPORT_EMAIL "support@vantrell-labs.invalid")
set(VNX_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/editor/CompanyInfo.h.in "${VNX_GENERATED_DIR}/VnxCompanyInfo.h" @ONLY)
target_include_directories(vnx_gui PUBLIC "${VNX_GENERATED_DIR}")

# The maker's version service (the update check asks "<url>/api/version.php").
set(VNX_UPDATE_SERVICE_URL "https://vantrell-labs.example" CACHE STRING "Base address of the version service")
set(VNX_UPDATE_SERVICE_DEFINITION VNX_UPDATE_SERVICE_URL="${VNX_UPDATE_SERVICE_URL}")
target_compile_definitions(vnx_gui PRIVATE ${VNX_UPDATE_SERVICE_DEFINITION})

# The processor's createEditor lives here, so whatever links the processor links
# the editor too (CMake repeats the two static libraries on the link line).
target_link_libraries(vnx_processor INTERFACE vnx_gui)
