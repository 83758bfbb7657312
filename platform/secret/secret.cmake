# The secret-store seam: the interface and its in-memory fake in
# corvelane_platform_secret, with the libsecret store beside them. libsecret
# needs GLib and a session bus at run time, never GTK or a display.
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
add_library(corvelane_platform_secret STATIC
  ${CMAKE_CURRENT_LIST_DIR}/SecretStoreError.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InMemorySecretStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LibsecretStore.cpp
)
target_include_directories(corvelane_platform_secret PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(corvelane_platform_secret PUBLIC corvelane_base Threads::Threads PRIVATE PkgConfig::LIBSECRET)
