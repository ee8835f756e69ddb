# Helpers shared by the module folders: warnings, sanitizers and the wxWidgets targets.

add_library(reportprint_options INTERFACE)
# The code builds without a warning under GCC 12 and clang 14, and -Werror keeps it so; the
# libraries' headers (wxWidgets, GTK, GoogleTest) are system includes, whose warnings do not count.
target_compile_options(reportprint_options INTERFACE -Wall -Wextra -Wshadow -Wsuggest-override -Werror)
if(REPORTPRINT_SANITIZE)
  target_compile_options(reportprint_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(reportprint_options INTERFACE -fsanitize=address,undefined)
endif()

# Debian ships no CMake configuration for wxWidgets, so the module's variables are turned into
# two imported targets: wx::base for code that needs no display, wx::gui for the windows.
function(reportprint_wx_target name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${name} SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(${name} INTERFACE ${wxWidgets_DEFINITIONS})
  target_compile_options(${name} INTERFACE ${wxWidgets_CXX_FLAGS})
  target_link_libraries(${name} INTERFACE ${wxWidgets_LIBRARIES})
endfunction()

# The page breaks and page drawing (layout/paged_document.cpp) reproduce the HTML renderer's own
# and reach into protected members of its cell classes: they are proved equal pixel by pixel for
# the 3.2 series only, and another series may lay the cells out differently.
macro(reportprint_find_wx)
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS base)
  if(NOT "${wxWidgets_VERSION_MAJOR}.${wxWidgets_VERSION_MINOR}" STREQUAL "3.2")
    message(FATAL_ERROR "wxWidgets ${wxWidgets_VERSION_STRING} found; reportprint needs the 3.2 series: "
      "its page layout relies on the internals of the class library's HTML cells, which its tests "
      "have checked against 3.2 only.")
  endif()
  reportprint_wx_target(wx::base)
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS html core base)
  reportprint_wx_target(wx::gui)
endmacro()

function(reportprint_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC reportprint_options)
endfunction()
