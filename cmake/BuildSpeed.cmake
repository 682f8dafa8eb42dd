# Compile speed and build size: ccache when it is installed, precompiled headers per target, and
# compressed debug information.

# ccache, unless the configuration names another launcher. Precompiled headers are cached only
# with these sloppiness settings (the header is rebuilt in every fresh build folder, so its time
# stamps and __DATE__ never match).
find_program(LUMATIDE_CCACHE ccache)
if(LUMATIDE_CCACHE)
  foreach(lang C CXX)
    if(NOT CMAKE_${lang}_COMPILER_LAUNCHER OR CMAKE_${lang}_COMPILER_LAUNCHER MATCHES "ccache$")
      set(CMAKE_${lang}_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
          CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
          ${LUMATIDE_CCACHE})
    endif()
  endforeach()
endif()

# The standard headers nearly every file includes; precompiled with a target's heavy ones.
set(LUMATIDE_PCH_STANDARD <algorithm> <chrono> <cstdint> <filesystem> <fstream> <functional> <map>
    <memory> <optional> <string> <string_view> <utility> <vector>)

# Precompiles the standard headers and the named heavy third-party headers (nlohmann-json,
# cpp-httplib, SDL, GoogleTest) for every file of the target. -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON
# turns it off, which also shows a file that forgot an include.
function(lumatide_precompile target)
  target_precompile_headers(${target} PRIVATE ${LUMATIDE_PCH_STANDARD} ${ARGN})
endfunction()

# Debug information, most of every object and program, is written compressed: a build folder is
# then under half the size (a normal and a sanitizer build together once passed 25 GB), and
# debuggers and the sanitizers' symbolizer read it as it is.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
check_cxx_compiler_flag(-gz LUMATIDE_HAS_GZ)
check_linker_flag(CXX -gz LUMATIDE_LINKER_HAS_GZ)
if(LUMATIDE_HAS_GZ AND LUMATIDE_LINKER_HAS_GZ)
  add_compile_options(-gz)
  add_link_options(-gz)
endif()
