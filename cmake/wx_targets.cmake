# The toolkit as two link targets, so that each library states which part it
# needs instead of every target getting the window libraries:
#   zonalis::wx_base  strings, dates, files, configuration, logging
#   zonalis::wx_gui   windows, drawing, OpenGL canvas and HTML, plus base
function(zonalis_wx_target name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${wxWidgets_INCLUDE_DIRS}"
    INTERFACE_COMPILE_DEFINITIONS "${wxWidgets_DEFINITIONS}"
    INTERFACE_COMPILE_OPTIONS "${wxWidgets_CXX_FLAGS}"
    INTERFACE_LINK_LIBRARIES "${wxWidgets_LIBRARIES}")
endfunction()

find_package(wxWidgets 3.2 REQUIRED COMPONENTS base)
set(ZONALIS_WX_BASE_LIBRARIES "${wxWidgets_LIBRARIES}")
zonalis_wx_target(zonalis::wx_base)
find_package(wxWidgets 3.2 REQUIRED COMPONENTS gl html adv core base)
list(REMOVE_DUPLICATES wxWidgets_DEFINITIONS)
zonalis_wx_target(zonalis::wx_gui)
