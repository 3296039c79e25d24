# CPack runs this after each generator has made its packages and before it
# copies them out of its staging directory (CPACK_POST_BUILD_SCRIPTS).
#
# A .tar.gz is written again in a fixed order. CPack adds its entries in the
# order the file system lists the staging directory, which on ext4 follows a
# hash seeded per file system, so bin/ and share/ can swap from one machine
# to the next. GNU tar sorts by name, stamps every entry with
# SOURCE_DATE_EPOCH and owner root; gzip -n stores no name and no time.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.tar\\.gz$")
    continue()
  endif()
  set(unpacked "${package}.unpacked")
  file(REMOVE_RECURSE "${unpacked}")
  file(MAKE_DIRECTORY "${unpacked}")
  execute_process(COMMAND tar -xzf "${package}" -C "${unpacked}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot unpack ${package}")
  endif()
  file(GLOB top_level RELATIVE "${unpacked}" "${unpacked}/*")
  set(time_option "")
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(time_option "--mtime=@$ENV{SOURCE_DATE_EPOCH}")
  endif()
  execute_process(COMMAND tar --create --format=gnu --sort=name ${time_option}
                              --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX
                              -C "${unpacked}" ${top_level}
                  COMMAND gzip -9 -n
                  OUTPUT_FILE "${package}" RESULTS_VARIABLE statuses)
  if(NOT statuses MATCHES "^0;0$")
    message(FATAL_ERROR "cannot write ${package} again (tar, gzip: ${statuses})")
  endif()
  file(REMOVE_RECURSE "${unpacked}")
endforeach()

# A .deb is an ar archive whose member headers carry the modes of the files
# CPack wrote them from, so the builder's umask shows (100664 under umask
# 002). Each member header is 60 bytes of text: name (16), time (12), owner
# (6), group (6), mode (8), size (10), "`\n"; members start on even offsets
# after the 8-byte "!<arch>\n".
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(WRITE "${package}.mode" "100644  ")
  file(SIZE "${package}" package_size)
  set(offset 8)
  while(offset LESS package_size)
    file(READ "${package}" header OFFSET ${offset} LIMIT 60)
    if(NOT header MATCHES "`\n$")
      message(FATAL_ERROR "${package}: no ar member header at byte ${offset}")
    endif()
    string(SUBSTRING "${header}" 40 8 mode)
    string(SUBSTRING "${header}" 48 10 member_size)
    string(STRIP "${member_size}" member_size)
    if(NOT mode STREQUAL "100644  ")
      math(EXPR mode_offset "${offset} + 40")
      execute_process(COMMAND dd "of=${package}" bs=1 seek=${mode_offset} count=8 conv=notrunc status=none
                      INPUT_FILE "${package}.mode" RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "cannot set the member modes of ${package}")
      endif()
    endif()
    math(EXPR offset "${offset} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
  file(REMOVE "${package}.mode")
endforeach()

# SHA256SUMS beside the packages, for `sha256sum -c SHA256SUMS`: one line per
# package of this build directory, those of the other generators kept, in
# the order of the names.
set(sums_file "${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS")
set(new_names "")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${package}" NAME)
  list(APPEND new_names "${name}")
endforeach()
set(entries "")  # NAME/SUM, sortable by name
if(EXISTS "${sums_file}")
  file(STRINGS "${sums_file}" old_lines)
  foreach(line IN LISTS old_lines)
    if(line MATCHES "^([0-9a-f]+)  (.+)$")
      set(name "${CMAKE_MATCH_2}")
      if(NOT name IN_LIST new_names AND EXISTS "${CPACK_PACKAGE_DIRECTORY}/${name}")
        list(APPEND entries "${name}/${CMAKE_MATCH_1}")
      endif()
    endif()
  endforeach()
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${package}" NAME)
  file(SHA256 "${package}" sum)
  list(APPEND entries "${name}/${sum}")
endforeach()
list(SORT entries)
set(text "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "^(.+)/([0-9a-f]+)$" "\\2  \\1\n" line "${entry}")
  string(APPEND text "${line}")
endforeach()
file(WRITE "${sums_file}" "${text}")
