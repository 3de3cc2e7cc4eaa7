# An optional library found by pkg-config, or else by its header and its
# library file: sets <var>_FOUND in the caller and, when found, makes the
# target velmar_<name> to link against.
find_package(PkgConfig QUIET)

function(velmar_optional_library var name module header library)
  if(PkgConfig_FOUND)
    pkg_check_modules(${var} QUIET IMPORTED_TARGET ${module})
  endif()
  if(${var}_FOUND)
    add_library(velmar_${name} INTERFACE)
    target_link_libraries(velmar_${name} INTERFACE PkgConfig::${var})
  else()
    find_path(${var}_INCLUDE_DIR ${header})
    find_library(${var}_LIBRARY ${library})
    if(${var}_INCLUDE_DIR AND ${var}_LIBRARY)
      add_library(velmar_${name} INTERFACE)
      target_include_directories(velmar_${name} INTERFACE ${${var}_INCLUDE_DIR})
      target_link_libraries(velmar_${name} INTERFACE ${${var}_LIBRARY})
      set(${var}_FOUND TRUE)
    endif()
  endif()
  set(${var}_FOUND ${${var}_FOUND} PARENT_SCOPE)
endfunction()
