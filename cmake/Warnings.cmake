# Warnings for our own targets; third-party headers come in as SYSTEM includes.
function(lumatide_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local -Wno-unused-parameter)
  # GCC 12 warns falsely about std::string's operator+ on a short temporary once it is inlined, as an
  # array bound, an overflow or an overread of the small-string buffer (GCC 13 no longer does); real
  # out-of-bounds accesses are the sanitizer build's to catch.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
  endif()
endfunction()

if(LUMATIDE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
