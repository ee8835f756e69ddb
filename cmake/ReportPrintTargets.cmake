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

# The page breaks and page drawing (layout/paged_document.cpp) reproduce wxHtml's own and reach
# into protected members of its cell classes: they are proved equal pixel by pixel for the 3.2
# series only, and another series may lay the cells out differently.
macro(reportprint_find_wx)
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS base)
  if(NOT "${wxWidgets_VERSION_MAJOR}.${wxWidgets_VERSION_MINOR}" STREQUAL "3.2")
    message(FATAL_ERROR "wxWidgets ${wxWidgets_VERSION_STRING} found; reportprint needs the 3.2 series: "
      "its page layout relies on the internals of wxHtml's cells, which its tests "
      "have checked against 3.2 only.")
  endif()
  reportprint_wx_target(wx::base)
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS html core base)
  reportprint_wx_target(wx::gui)
endmacro()

# A library sees its own headers and those of the libraries it links, by the names the code
# includes them by ("db/db_connection.h"), and no others: its include folder in the build tree
# holds a link named like its source folder. reportprint_include_root sets ${variable} to such a
# folder, whose one link leads to the whole source folder.
function(reportprint_include_root variable source_folder)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${source_folder})
  set(root ${PROJECT_BINARY_DIR}/include/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${source_folder} ${root}/${folder} SYMBOLIC)
  set(${variable} ${root} PARENT_SCOPE)
endfunction()

# reportprint_library(name [OWN_HEADERS_ONLY] sources...): a library of the current folder. One
# that shares its folder with a library built on it says OWN_HEADERS_ONLY, and its include folder
# then links only the headers named like its sources, so that it cannot include the other's.
function(reportprint_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "OWN_HEADERS_ONLY" "" "")
  add_library(${name} STATIC ${arg_UNPARSED_ARGUMENTS})
  if(arg_OWN_HEADERS_ONLY)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set(root ${PROJECT_BINARY_DIR}/include/${name})
    # A header no longer among the sources must not stay visible from an earlier configuration.
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(source IN LISTS arg_UNPARSED_ARGUMENTS)
      get_filename_component(stem ${source} NAME_WE)
      if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${stem}.h)
        file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${stem}.h ${root}/${folder}/${stem}.h SYMBOLIC)
      endif()
    endforeach()
  else()
    reportprint_include_root(root ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC reportprint_options)
endfunction()
