# The libraries skedmill-xmltv links, always the static ones (.a), as
# imported targets:
#   skedmill::expat    reading XML as a stream
#   skedmill::zlib     gzip and deflate
#   skedmill::minizip  the zip container (links skedmill::zlib)
# Included from the top CMakeLists.txt, so every preset finds them at
# configure time and says what to install when one is missing.
#
# Each is looked for in, the first that holds it:
#   1. SKEDMILL_DEPENDENCY_PREFIX (include/, lib/), when set: what
#      tests/build_dependencies.sh builds from Debian's source packages for a
#      target that has no installable Debian package of them (mips, mipsel,
#      expat and minizip for Windows); those targets' presets set it to
#      build-deps/TARGET;
#   2. the target's system directories: Debian's -dev packages of its
#      architecture (headers in /usr/include, libraries in the multiarch
#      directory /usr/lib/TRIPLET) for a native or Linux cross build; the
#      MinGW-w64 prefix /usr/TRIPLET for Windows (libz-mingw-w64-dev).
# The headers keep Debian's layout: <expat.h>, <zlib.h>, <minizip/zip.h>.

set(SKEDMILL_DEPENDENCY_PREFIX "" CACHE PATH
    "Where tests/build_dependencies.sh put expat, zlib and minizip for this target (include/, lib/)")

if(WIN32)
  set(system_root /usr/${SKEDMILL_MINGW_TRIPLET})
  set(system_include ${system_root}/include)
  set(system_lib ${system_root}/lib)
elseif(CMAKE_CROSSCOMPILING)
  set(system_include /usr/include)
  set(system_lib /usr/lib/${SKEDMILL_CROSS_TRIPLET})
else()
  set(system_include /usr/include)
  set(system_lib /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE})
endif()

set(search_include ${system_include})
set(search_lib ${system_lib})
if(SKEDMILL_DEPENDENCY_PREFIX)
  list(PREPEND search_include ${SKEDMILL_DEPENDENCY_PREFIX}/include)
  list(PREPEND search_lib ${SKEDMILL_DEPENDENCY_PREFIX}/lib)
endif()

# skedmill_static_dependency(NAME HEADER LIBRARY PACKAGE) defines skedmill::NAME
# over libLIBRARY.a and the directory that holds HEADER; PACKAGE is Debian's
# package that ships them, named when they are missing.
function(skedmill_static_dependency name header library package)
  string(TOUPPER ${name} upper)
  # Only these directories: CMake's own search would reroot them under the
  # cross toolchain's root, or take a shared library of the build machine.
  find_path(SKEDMILL_${upper}_INCLUDE_DIR ${header} PATHS ${search_include} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_library(SKEDMILL_${upper}_LIBRARY NAMES lib${library}.a PATHS ${search_lib} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT SKEDMILL_${upper}_INCLUDE_DIR OR NOT SKEDMILL_${upper}_LIBRARY)
    if(SKEDMILL_DEPENDENCY_PREFIX)
      get_filename_component(target ${SKEDMILL_DEPENDENCY_PREFIX} NAME)
      set(remedy "build it from Debian's sources: bash tests/build_dependencies.sh ${target}")
    elseif(WIN32 OR NOT CMAKE_CROSSCOMPILING)
      set(remedy "install Debian's package: apt-get install ${package}")
    else()
      set(lane_arch ${CMAKE_SYSTEM_PROCESSOR})
      if(SKEDMILL_PACKAGE_ARCH)
        set(lane_arch ${SKEDMILL_PACKAGE_ARCH})
      endif()
      set(remedy "install Debian's ${package} of the architecture, as the lane does: bash tests/cross_lane.sh ${lane_arch}")
    endif()
    string(REPLACE ";" ", " searched "${search_include};${search_lib}")
    message(FATAL_ERROR "skedmill-xmltv needs ${name} (${header}, lib${library}.a) for ${CMAKE_SYSTEM_PROCESSOR}, "
                        "not found in ${searched}; ${remedy}")
  endif()
  add_library(skedmill::${name} STATIC IMPORTED GLOBAL)
  set_target_properties(skedmill::${name} PROPERTIES IMPORTED_LOCATION ${SKEDMILL_${upper}_LIBRARY})
  if(CMAKE_CROSSCOMPILING AND SKEDMILL_${upper}_INCLUDE_DIR STREQUAL "/usr/include")
    # The build machine's /usr/include also holds its own C library's
    # headers: a cross compiler looks there only after its own.
    target_compile_options(skedmill::${name} INTERFACE "SHELL:-idirafter /usr/include")
  else()
    target_include_directories(skedmill::${name} INTERFACE ${SKEDMILL_${upper}_INCLUDE_DIR})
  endif()
  message(STATUS "${name}: ${SKEDMILL_${upper}_LIBRARY}")
endfunction()

set(zlib_package zlib1g-dev)
if(WIN32)
  set(zlib_package libz-mingw-w64-dev)
endif()
skedmill_static_dependency(expat expat.h expat libexpat1-dev)
skedmill_static_dependency(zlib zlib.h z ${zlib_package})
skedmill_static_dependency(minizip minizip/zip.h minizip libminizip-dev)
if(WIN32)
  # Without it expat.h declares every function as imported from a DLL.
  target_compile_definitions(skedmill::expat INTERFACE XML_STATIC)
endif()
target_link_libraries(skedmill::minizip INTERFACE skedmill::zlib)
