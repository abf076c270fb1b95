# Run by cpack once it has made a package (CPACK_POST_BUILD_SCRIPTS), so
# that every package is the same bytes whoever makes it. CPack 3.25 stamps
# SOURCE_DATE_EPOCH (packaging.cmake sets it where the environment does
# not) on every member and leaves the time out of gzip's headers, and its
# DEB generator sorts the members and makes them root's. What is left:
# - the .deb's ar members (debian-binary, control.tar.gz, data.tar.gz)
#   have the modes of the files CPack wrote them from, with the builder's
#   umask: each ar header's mode is set to 100644 in place (dd), as
#   dpkg-deb writes it;
# - the .tar.gz (the binary and the source package) and the zip list their
#   members in the order the file system gives them, with the builder's
#   owner; a zip also carries the uid and gid, and DOS times in the
#   builder's time zone. They are packed again from the tree CPack packed
#   (CPACK_TEMPORARY_DIRECTORY), with the same members (no entry of the top
#   folder itself), every member's time SOURCE_DATE_EPOCH, folders 0755 and
#   files 0644 or 0755:
#   - the .tar.gz by GNU tar in ustar format, sorted by name, owned by 0:0
#     numerically, compressed by gzip -9n (no name, no time in its header);
#   - the zip by Info-ZIP's zip -X (no uid, gid or extra times), sorted by
#     name, without folder entries, its DOS times in UTC.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
get_filename_component(parent "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
file(GLOB tops LIST_DIRECTORIES true RELATIVE ${parent} ${CPACK_TEMPORARY_DIRECTORY}/*)
set(tar_options --sort=name --format=ustar --owner=0 --group=0 --numeric-owner
                --mtime=@${epoch} --mode=u=rwX,go=rX -C ${parent} -cf - ${tops})

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$")
    if(NOT CPACK_SHAPES_DD)
      message(FATAL_ERROR "${package}: dd is needed to set its members' modes")
    endif()
    file(SIZE ${package} size)
    file(WRITE ${package}.mode "100644  ")
    # An ar header is 60 bytes: name 16, date 12, uid 6, gid 6, mode 8,
    # size 10, magic 2; a member is padded to an even length.
    set(header 8)
    while(header LESS size)
      math(EXPR size_at "${header} + 48")
      math(EXPR mode_at "${header} + 40")
      file(READ ${package} member_size OFFSET ${size_at} LIMIT 10)
      execute_process(COMMAND ${CPACK_SHAPES_DD} of=${package} bs=1 seek=${mode_at} conv=notrunc
                      status=none INPUT_FILE ${package}.mode RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "${package}: dd could not set a member's mode")
      endif()
      string(STRIP "${member_size}" member_size)
      math(EXPR header "${header} + 60 + ${member_size} + ${member_size} % 2")
    endwhile()
    file(REMOVE ${package}.mode)
  elseif(package MATCHES "\\.tar\\.gz$")
    if(NOT CPACK_SHAPES_TAR OR NOT CPACK_SHAPES_GZIP)
      message(FATAL_ERROR "${package}: GNU tar and gzip are needed to pack it reproducibly")
    endif()
    execute_process(COMMAND ${CPACK_SHAPES_TAR} ${tar_options}
                    COMMAND ${CPACK_SHAPES_GZIP} -9n
                    OUTPUT_FILE ${package}.new RESULTS_VARIABLE results)
    if(NOT results STREQUAL "0;0")
      message(FATAL_ERROR "${package}: tar and gzip failed (${results})")
    endif()
    file(RENAME ${package}.new ${package})
  elseif(package MATCHES "\\.zip$")
    if(NOT CPACK_SHAPES_TAR OR NOT CPACK_SHAPES_ZIP)
      message(FATAL_ERROR "${package}: GNU tar and Info-ZIP's zip are needed to pack it reproducibly")
    endif()
    # A copy of the tree with the times and modes set, which zip reads from
    # the files themselves.
    set(copy ${package}.tree)
    file(REMOVE_RECURSE ${copy})
    file(MAKE_DIRECTORY ${copy})
    execute_process(COMMAND ${CPACK_SHAPES_TAR} ${tar_options}
                    COMMAND ${CPACK_SHAPES_TAR} -C ${copy} -xpf -
                    RESULTS_VARIABLE results)
    if(NOT results STREQUAL "0;0")
      message(FATAL_ERROR "${package}: copying the tree with tar failed (${results})")
    endif()
    file(GLOB_RECURSE members RELATIVE ${copy} ${copy}/*)
    list(SORT members)
    list(JOIN members "\n" member_lines)
    file(WRITE ${copy}.list "${member_lines}\n")
    file(REMOVE ${package})
    execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0 ${CPACK_SHAPES_ZIP} -X -D -q -@ ${package}
                    WORKING_DIRECTORY ${copy} INPUT_FILE ${copy}.list RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${package}: zip failed (${failed})")
    endif()
    file(REMOVE_RECURSE ${copy} ${copy}.list)
  endif()
endforeach()
