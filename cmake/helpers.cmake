# A static library of module code: position independent, hidden symbols.
function(pmd_module_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# Header-only libraries for the workbench. The cross build must not see the
# system include directory (it holds the Linux C headers), so it gets a
# directory with links to just these two.
function(pmd_use_cli_libs target)
  if(CMAKE_CROSSCOMPILING)
    set(dir ${CMAKE_BINARY_DIR}/thirdparty-include)
    if(NOT EXISTS ${dir}/nlohmann)
      file(MAKE_DIRECTORY ${dir})
      file(CREATE_LINK /usr/include/nlohmann ${dir}/nlohmann SYMBOLIC)
      file(CREATE_LINK /usr/include/CLI ${dir}/CLI SYMBOLIC)
    endif()
    target_include_directories(${target} SYSTEM PRIVATE ${dir})
  endif()
endfunction()

# Executables for wine carry their runtime inside.
function(pmd_static_exe target)
  if(WIN32)
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
  endif()
endfunction()
