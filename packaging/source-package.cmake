# Run by cpack for the source package once it has copied the tree
# (CPACK_PRE_BUILD_SCRIPTS, set in packaging.cmake's CPackComponents.cmake):
# writes SOURCE_DATE_EPOCH, the time this build uses, at the copy's top, so
# that the unpacked source package, which has no git, takes the same time
# (release.cmake) and builds the same bytes as the checkout it came from.
if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is '$ENV{SOURCE_DATE_EPOCH}', not seconds since 1970")
endif()
file(WRITE ${CPACK_TEMPORARY_DIRECTORY}/SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}\n")
