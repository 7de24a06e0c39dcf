# Outside libraries of lumivra_core, found with pkg-config (giflib ships no .pc file and is
# found by name).
pkg_check_modules(LUMIVRA_DEPS REQUIRED IMPORTED_TARGET
  zlib libpng libjpeg libtiff-4 libopenjp2 lcms2 exiv2 libwebp libwebpdemux libwebpmux imagequant)
find_library(LUMIVRA_GIF_LIBRARY NAMES gif REQUIRED)
find_path(LUMIVRA_GIF_INCLUDE gif_lib.h REQUIRED)
target_link_libraries(lumivra_core PUBLIC PkgConfig::LUMIVRA_DEPS ${LUMIVRA_GIF_LIBRARY})
target_include_directories(lumivra_core SYSTEM PRIVATE ${LUMIVRA_GIF_INCLUDE})
