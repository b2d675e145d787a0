# Debian's hardening flags (dpkg-buildflags with every hardening feature:
# fortified functions, a strong stack protector, read-only relocations bound at
# start) for every optimised build that is not instrumented, so that the
# package is built with them; the optimisation and debug flags stay the build
# type's.
find_program(TAINOSLOV_DPKG_BUILDFLAGS dpkg-buildflags)
option(TAINOSLOV_HARDENING "Build with the flags of dpkg-buildflags" ON)
if(TAINOSLOV_HARDENING AND TAINOSLOV_DPKG_BUILDFLAGS AND NOT TAINOSLOV_SANITIZE
   AND NOT TAINOSLOV_FUZZ AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                    ${TAINOSLOV_DPKG_BUILDFLAGS} --get ${kind}
            WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
            OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        separate_arguments(flags UNIX_COMMAND "${flags}")
        list(FILTER flags EXCLUDE REGEX "^-(g|O.*)$")
        list(JOIN flags " " TAINOSLOV_HARDENING_${kind})
    endforeach()
    string(APPEND CMAKE_CXX_FLAGS " ${TAINOSLOV_HARDENING_CPPFLAGS} ${TAINOSLOV_HARDENING_CXXFLAGS}")
    string(APPEND CMAKE_EXE_LINKER_FLAGS " ${TAINOSLOV_HARDENING_LDFLAGS}")
    string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${TAINOSLOV_HARDENING_LDFLAGS}")
endif()
