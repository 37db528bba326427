# What `cmake --install` puts in place besides the programs: desktop entry, file type, icons,
# AppStream data, manual pages, bash completion, the sample product list and the package's
# documents. Made files (manual pages, PNG icons, metainfo) are built into data/ of the build.
include(GNUInstallDirs)

set(ORVO_APP_ID com.quillonworks.OrvoConfigure)
set(ORVO_DATA_OUT ${PROJECT_BINARY_DIR}/data)
set(ORVO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/orvo-configure)

# The newest entry of the changelog must be this version.
file(STRINGS ${PROJECT_SOURCE_DIR}/data/changelog changelogTop LIMIT_COUNT 1)
if(NOT changelogTop MATCHES "^orvo-configure \\(${PROJECT_VERSION}\\) ")
  message(WARNING "data/changelog does not start with version ${PROJECT_VERSION}: ${changelogTop}")
endif()

configure_file(data/orvo-configure.metainfo.xml.in
  ${ORVO_DATA_OUT}/${ORVO_APP_ID}.metainfo.xml @ONLY)

find_program(ORVO_GZIP gzip REQUIRED)
set(made "")
# Debian's manual pages and changelogs are compressed, without name and time stamp.
foreach(page orvoconf orvo-configure orvo-sim)
  configure_file(data/man/${page}.1.in ${ORVO_DATA_OUT}/man/${page}.1 @ONLY)
  add_custom_command(OUTPUT ${ORVO_DATA_OUT}/man/${page}.1.gz
    COMMAND ${ORVO_GZIP} -9nf -k ${ORVO_DATA_OUT}/man/${page}.1
    DEPENDS ${ORVO_DATA_OUT}/man/${page}.1 VERBATIM)
  list(APPEND made ${ORVO_DATA_OUT}/man/${page}.1.gz)
  install(FILES ${ORVO_DATA_OUT}/man/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_command(OUTPUT ${ORVO_DATA_OUT}/changelog.gz
  COMMAND ${ORVO_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/data/changelog > ${ORVO_DATA_OUT}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/data/changelog)
list(APPEND made ${ORVO_DATA_OUT}/changelog.gz)

# The PNG sizes of the hicolor theme, rendered from the one SVG.
set(ORVO_ICON_SIZES 16 22 24 32 48 64 128 256)
find_program(ORVO_RSVG_CONVERT rsvg-convert)
if(ORVO_RSVG_CONVERT)
  foreach(size ${ORVO_ICON_SIZES})
    set(png ${ORVO_DATA_OUT}/icons/hicolor/${size}x${size}/apps/orvo-configure.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ORVO_DATA_OUT}/icons/hicolor/${size}x${size}/apps
      COMMAND ${ORVO_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${PROJECT_SOURCE_DIR}/data/orvo-configure.svg
      DEPENDS ${PROJECT_SOURCE_DIR}/data/orvo-configure.svg VERBATIM)
    list(APPEND made ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
else()
  message(WARNING "rsvg-convert not found (librsvg2-bin): no PNG icons; scripts/install-deps installs it")
endif()
# The bash completion is what orvoconf prints from its option tables (settings kept apart, so
# building never reads or writes the builder's own).
add_custom_command(OUTPUT ${ORVO_DATA_OUT}/completion/orvoconf
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ORVO_DATA_OUT}/completion
  COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${ORVO_DATA_OUT}/completion-settings
    $<TARGET_FILE:orvoconf> --bash-completion > ${ORVO_DATA_OUT}/completion/orvoconf
  DEPENDS orvoconf)
list(APPEND made ${ORVO_DATA_OUT}/completion/orvoconf)
add_custom_target(orvo_data ALL DEPENDS ${made})

install(FILES data/orvo-configure.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/orvo-configure-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
  RENAME orvo-configure.xml)
install(FILES data/orvo-configure.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${ORVO_DATA_OUT}/${ORVO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES "data/product names.txt" DESTINATION ${CMAKE_INSTALL_DATADIR}/orvo-configure)
install(FILES ${ORVO_DATA_OUT}/completion/orvoconf DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES data/copyright ${ORVO_DATA_OUT}/changelog.gz DESTINATION ${ORVO_DOC_DIR})
install(FILES README.md DESTINATION ${ORVO_DOC_DIR})
# The guides keep their folder, so the README's links and theirs work where they are installed.
file(GLOB orvoDocs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${orvoDocs} DESTINATION ${ORVO_DOC_DIR}/docs)
install(FILES data/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME orvo-configure)
