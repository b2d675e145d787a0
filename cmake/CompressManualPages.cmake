# Run by CPack between installing into its staging folder and packing it:
# Debian keeps manual pages gzipped, without a time stamp. Each package has
# its own folder below the staging folder.
file(GLOB_RECURSE files "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(page IN LISTS files)
    if(page MATCHES "/share/man/" AND NOT page MATCHES "\\.gz$")
        execute_process(COMMAND gzip -9n "${page}" COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()
