# Layers over GTK 4, WebKitGTK 6.0, poppler and cairo, in a library of their
# own so that the core and its tests build and run without a display. Built
# only where the libraries are installed.
pkg_check_modules(CORVELANE_GTK IMPORTED_TARGET gtk4 webkitgtk-6.0 poppler-glib cairo fontconfig freetype2 zlib icu-uc)
if(CORVELANE_GTK_FOUND)
  add_library(corvelane_platform_gtk STATIC
    ${CMAKE_CURRENT_LIST_DIR}/webkit/GLibError.cpp
    ${CMAKE_CURRENT_LIST_DIR}/webkit/GtkRuntime.cpp
    ${CMAKE_CURRENT_LIST_DIR}/webkit/OffscreenPrintView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/webkit/WebKitScriptMessages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/webkit/WebKitURIScheme.cpp
    ${CMAKE_CURRENT_LIST_DIR}/webkit/WebKitViewHandle.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pdf/PdfFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pdf/PdfGlyphText.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pdf/PdfPages.cpp
  )
  target_include_directories(corvelane_platform_gtk PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(corvelane_platform_gtk PUBLIC PkgConfig::CORVELANE_GTK)
  # The file choosers and print panel outside the program's process.
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/dialogs ${CMAKE_CURRENT_BINARY_DIR}/dialogs)
else()
  message(STATUS "GTK 4 / WebKitGTK 6.0 / poppler-glib not found: printing to PDF is not built")
endif()
