# Temporary native-only lookup of the bridge's libraries (static archives
# from Debian's -dev packages); the lanes' version replaces this.
foreach(dep expat z minizip)
  find_library(SKEDMILL_${dep}_LIBRARY NAMES lib${dep}.a REQUIRED)
endforeach()
find_path(SKEDMILL_EXPAT_INCLUDE expat.h REQUIRED)
find_path(SKEDMILL_MINIZIP_INCLUDE minizip/zip.h REQUIRED)
add_library(skedmill::zlib STATIC IMPORTED)
set_target_properties(skedmill::zlib PROPERTIES IMPORTED_LOCATION ${SKEDMILL_z_LIBRARY})
add_library(skedmill::expat STATIC IMPORTED)
set_target_properties(skedmill::expat PROPERTIES IMPORTED_LOCATION ${SKEDMILL_expat_LIBRARY}
                      INTERFACE_INCLUDE_DIRECTORIES ${SKEDMILL_EXPAT_INCLUDE})
add_library(skedmill::minizip STATIC IMPORTED)
set_target_properties(skedmill::minizip PROPERTIES IMPORTED_LOCATION ${SKEDMILL_minizip_LIBRARY}
                      INTERFACE_INCLUDE_DIRECTORIES ${SKEDMILL_MINIZIP_INCLUDE} INTERFACE_LINK_LIBRARIES skedmill::zlib)
