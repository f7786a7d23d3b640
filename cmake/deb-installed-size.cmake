# Run by CPack once it has made the packages, before it copies them out
# (CPACK_POST_BUILD_SCRIPTS in cmake/cpack.cmake): gives each .deb the
# Installed-Size that dpkg counts, in place of CPack's.
#
# Why a script: CPack adds up the bytes of every file and folder it staged,
# a folder counting what the file system it was staged on gives as its size
# (4096 on ext4, another figure on tmpfs), and no variable sets the field.
# So its figure is not dpkg's, nor the same on two machines. dpkg counts
# each file's size in KiB rounded up, and 1 for each folder or link. This
# script counts the package's own data that way and writes the package
# again with that one field changed: the same members in the same order,
# the data member as CPack made it, the control member made again of the
# same files as CPack makes it (owned by root, dated SOURCE_DATE_EPOCH).

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(acme_epoch $ENV{SOURCE_DATE_EPOCH})
else()
  string(TIMESTAMP acme_epoch "%s" UTC)
endif()

# acme_installed_size(TREE OUT): the Installed-Size of the files under TREE.
function(acme_installed_size tree out)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true "${tree}/*")
  set(kib 0)
  foreach(entry IN LISTS entries)
    if(IS_SYMLINK "${entry}" OR IS_DIRECTORY "${entry}")
      math(EXPR kib "${kib} + 1")
    else()
      file(SIZE "${entry}" bytes)
      math(EXPR kib "${kib} + (${bytes} + 1023) / 1024")
    endif()
  endforeach()
  set(${out} ${kib} PARENT_SCOPE)
endfunction()

# acme_ar_header(OUT NAME FILE): the header of the ar member NAME that holds
# FILE, as CPack writes it: fields padded with spaces to their widths.
function(acme_ar_header out name file)
  file(SIZE "${file}" size)
  set(header)
  foreach(field IN ITEMS "${name}=16" "${acme_epoch}=12" "0=6" "0=6"
                         "100644=8" "${size}=10")
    string(REGEX MATCH "^(.*)=([0-9]+)$" _ "${field}")
    string(LENGTH "${CMAKE_MATCH_1}" length)
    math(EXPR padding "${CMAKE_MATCH_2} - ${length}")
    string(REPEAT " " ${padding} spaces)
    string(APPEND header "${CMAKE_MATCH_1}${spaces}")
  endforeach()
  set(${out} "${header}`\n" PARENT_SCOPE)
endfunction()

function(acme_fix_installed_size deb)
  get_filename_component(name "${deb}" NAME)
  set(work "${CPACK_TOPLEVEL_DIRECTORY}/installed-size/${name}")
  file(REMOVE_RECURSE "${work}")
  file(ARCHIVE_EXTRACT INPUT "${deb}" DESTINATION "${work}/members")
  # The members in the order dpkg requires.
  file(GLOB control_member "${work}/members/control.tar*")
  file(GLOB data_member "${work}/members/data.tar*")
  set(members "${work}/members/debian-binary" ${control_member} ${data_member})
  list(LENGTH members count)
  if(NOT count EQUAL 3)
    message(FATAL_ERROR "${name}: not the three members of a .deb: ${members}")
  endif()

  file(ARCHIVE_EXTRACT INPUT "${data_member}" DESTINATION "${work}/data")
  acme_installed_size("${work}/data" kib)

  # CPack compresses the control member with gzip, whatever the data's.
  if(NOT control_member MATCHES "/control\\.tar\\.gz$")
    message(FATAL_ERROR "${name}: the control member is not gzip: ${control_member}")
  endif()
  file(ARCHIVE_EXTRACT INPUT "${control_member}" DESTINATION "${work}/control")
  file(READ "${work}/control/control" control)
  if(NOT control MATCHES "(^|\n)Installed-Size: [0-9]+\n")
    message(FATAL_ERROR "${name}: no Installed-Size in its control file")
  endif()
  string(REGEX REPLACE "(^|\n)Installed-Size: [0-9]+\n"
    "\\1Installed-Size: ${kib}\n" control "${control}")
  file(WRITE "${work}/control/control" "${control}")
  execute_process(
    COMMAND tar --format=gnu --sort=name --owner=root:0 --group=root:0
            --mode=u=rw,go=r --mtime=@${acme_epoch} -C "${work}/control"
            -cf - ./control ./md5sums
    COMMAND gzip -9n
    OUTPUT_FILE "${control_member}"
    COMMAND_ERROR_IS_FATAL ANY)

  # The ar archive again: its magic, then each member after its header,
  # padded to an even length.
  file(WRITE "${work}/magic" "!<arch>\n")
  file(WRITE "${work}/padding" "\n")
  set(pieces "${work}/magic")
  foreach(member IN LISTS members)
    get_filename_component(member_name "${member}" NAME)
    acme_ar_header(header "${member_name}" "${member}")
    file(WRITE "${work}/${member_name}.header" "${header}")
    list(APPEND pieces "${work}/${member_name}.header" "${member}")
    file(SIZE "${member}" size)
    math(EXPR odd "${size} % 2")
    if(odd)
      list(APPEND pieces "${work}/padding")
    endif()
  endforeach()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E cat ${pieces}
    OUTPUT_FILE "${deb}.new" COMMAND_ERROR_IS_FATAL ANY)
  file(RENAME "${deb}.new" "${deb}")
  file(REMOVE_RECURSE "${work}")
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$")
    acme_fix_installed_size("${package}")
  endif()
endforeach()
