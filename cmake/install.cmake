# What `cmake --install` puts where, and the Debian package CPack makes of it.
#
# The tree follows the freedesktop layout, so that a packager can wrap it as it is: the program in
# bin (in games for Debian: the `deb` preset sets CMAKE_INSTALL_BINDIR), the desktop entry,
# AppStream metainfo and hicolor icons under share, named by the application id, a section-6
# manual page, and the copyright and changelog under share/doc/druvel. The game needs no data
# files: its rooms, pictures and sounds are built in.
include(GNUInstallDirs)

set(DRUVEL_SUMMARY "A small platformer about going deeper")
set(DRUVEL_MAINTAINER "The Druvel authors <maintainers@druvel.invalid>"
    CACHE STRING "The Debian package's maintainer, as: Name <address>")

set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging/linux)
set(generated_dir ${PROJECT_BINARY_DIR}/packaging)

# The release date as Debian's changelog writes it (RFC 2822): string(TIMESTAMP) formats the
# time SOURCE_DATE_EPOCH names, here noon UTC of the release day.
execute_process(COMMAND date -u -d "${DRUVEL_RELEASE_DATE} 12:00:00" +%s
                OUTPUT_VARIABLE release_epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${release_epoch})
string(TIMESTAMP DRUVEL_RELEASE_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")

configure_file(${packaging_dir}/druvel.desktop.in ${generated_dir}/${DRUVEL_APP_ID}.desktop @ONLY)
configure_file(${packaging_dir}/druvel.metainfo.xml.in ${generated_dir}/${DRUVEL_APP_ID}.metainfo.xml @ONLY)
configure_file(${packaging_dir}/druvel.6.in ${generated_dir}/druvel.6 @ONLY)
configure_file(${packaging_dir}/changelog.in ${generated_dir}/changelog @ONLY)

# Manual pages and changelogs are shipped compressed, without a time stamp in the gzip header, so
# that the same sources give the same package.
foreach(file druvel.6 changelog)
  add_custom_command(OUTPUT ${generated_dir}/${file}.gz
                     COMMAND gzip -9nc ${generated_dir}/${file} > ${generated_dir}/${file}.gz
                     DEPENDS ${generated_dir}/${file}
                     VERBATIM)
endforeach()
add_custom_target(druvel_compressed_docs DEPENDS ${generated_dir}/druvel.6.gz ${generated_dir}/changelog.gz)
# Made with the game, so that whatever builds the game can install it.
add_dependencies(druvel druvel_compressed_docs)

install(TARGETS druvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${generated_dir}/${DRUVEL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${generated_dir}/${DRUVEL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/druvel-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${DRUVEL_APP_ID}.png)
endforeach()
install(FILES ${generated_dir}/druvel.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${packaging_dir}/copyright ${generated_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package. SDL opens the GL, EGL and GLES libraries at run time, so dpkg-shlibdeps
# cannot see them: they are named by hand beside what it finds.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME druvel)
set(CPACK_PACKAGE_VENDOR "The Druvel authors")
set(CPACK_PACKAGE_CONTACT "${DRUVEL_MAINTAINER}")
# Debian's synopsis starts without an article.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small platformer about going deeper")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Run and jump through rooms of 15 by 15 cells. Every coloured block is a
tiny copy of the room of its colour: walk into it from the side, or stand
on it, and the view zooms into the block and you carry on inside that
room. Some rooms hold a block of their own colour, so there is always a
deeper level.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libegl1, libgles2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
