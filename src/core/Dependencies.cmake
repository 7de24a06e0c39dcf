# Outside libraries of lumivra_core, found with pkg-config (giflib ships no .pc file and is
# found by name; GDCM's CMake package drags in VTK modules, so its libraries are found by name).
pkg_check_modules(LUMIVRA_DEPS REQUIRED IMPORTED_TARGET
  zlib libdeflate libpng libjpeg libtiff-4 libopenjp2 lcms2 exiv2 libwebp libwebpdemux libwebpmux imagequant
  libraw_r libwmf)
# FFmpeg: its headers only. The video reader loads the libraries (and the codec libraries they
# bring) with dlopen the first time a video is read, so starting the programs does not.
pkg_check_modules(LUMIVRA_FFMPEG REQUIRED libavformat libavcodec libavutil libswscale)
find_library(LUMIVRA_GIF_LIBRARY NAMES gif REQUIRED)
find_path(LUMIVRA_GIF_INCLUDE gif_lib.h REQUIRED)
find_path(LUMIVRA_GDCM_INCLUDE gdcmImageReader.h PATH_SUFFIXES gdcm-3.0 REQUIRED)
foreach(lib gdcmMSFF gdcmDSED gdcmDICT gdcmIOD gdcmCommon)
  find_library(LUMIVRA_${lib}_LIBRARY NAMES ${lib} REQUIRED)
  list(APPEND LUMIVRA_GDCM_LIBRARIES ${LUMIVRA_${lib}_LIBRARY})
endforeach()
target_link_libraries(lumivra_core PUBLIC PkgConfig::LUMIVRA_DEPS ${LUMIVRA_GIF_LIBRARY} ${LUMIVRA_GDCM_LIBRARIES})
target_include_directories(lumivra_core SYSTEM PRIVATE ${LUMIVRA_GIF_INCLUDE} ${LUMIVRA_GDCM_INCLUDE}
                           ${LUMIVRA_FFMPEG_INCLUDE_DIRS})
target_link_libraries(lumivra_core PUBLIC ${CMAKE_DL_LIBS})
