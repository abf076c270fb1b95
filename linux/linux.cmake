# The program as a desktop application on Linux: its desktop entry (the
# application menus), its icons in the hicolor theme, and its AppStream
# metainfo (software centres). Installed by cmake --install, so they are
# in the Debian package and the tarball. Included by the top-level
# CMakeLists.txt after packaging.cmake, whose release date dates the
# metainfo's release.
#
# The entry's StartupWMClass is the class the program gives its window
# (app/x11_identity.cpp), by which desktops match the two.
include(${PROJECT_SOURCE_DIR}/icon/icon.cmake)

# The AppStream id, reverse-DNS as AppStream asks; the desktop entry and the
# metainfo file are named by it.
set(SHAPES_APP_ID org.example.shapesdemo)
set(SHAPES_HOMEPAGE "https://example.org/shapes-demo" CACHE STRING
    "The project's home page, named by the metainfo; its screenshot.png is docs/screenshot.png")

set(linux_dir ${PROJECT_BINARY_DIR}/linux)
configure_file(${CMAKE_CURRENT_LIST_DIR}/shapes-demo.desktop.in
               ${linux_dir}/${SHAPES_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/shapes-demo.metainfo.xml.in
               ${linux_dir}/${SHAPES_APP_ID}.metainfo.xml @ONLY)
install(FILES ${linux_dir}/${SHAPES_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${linux_dir}/${SHAPES_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)

# The icons: the picture itself as the scalable one, and PNGs rendered from
# it at the theme's usual sizes where the renderer is found (icon/icon.cmake
# says what happens without it).
set(icon_theme ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor)
install(FILES ${SHAPES_ICON_SVG} DESTINATION ${icon_theme}/scalable/apps)
shapes_icon_renderers("Linux gets the scalable icon alone" rsvg-convert)
if(SHAPES_ICON_RENDERERS)
  set(pngs "")
  foreach(size 16 24 32 48 64 128 256)
    set(png ${linux_dir}/icons/${size}x${size}/shapes-demo.png)
    shapes_icon_png(${size} ${png})
    list(APPEND pngs ${png})
    install(FILES ${png} DESTINATION ${icon_theme}/${size}x${size}/apps)
  endforeach()
  add_custom_target(linux_icons ALL DEPENDS ${pngs})
endif()
