# The browser build (docs/browser.md), configured by scripts/web.sh with emcmake.
#
# The libraries come in as the same target names the desktop build finds on the system, so the
# targets of CMakeLists.txt are shared: SDL2 and Bullet built from their Debian source packages
# into BOTMARCH_WEB_DEPS (scripts/web.sh does that), and the header-only ones (glm, nlohmann-json,
# CLI11, stb) from the system's headers through a folder of links that holds only them: the
# system's /usr/include itself must never be seen by emcc, whose C library differs.

set(BOTMARCH_WEB_DEPS "" CACHE PATH "Where scripts/web.sh installed SDL2 and Bullet built for the browser")
if(NOT EXISTS "${BOTMARCH_WEB_DEPS}/lib/libSDL2.a" OR NOT EXISTS "${BOTMARCH_WEB_DEPS}/lib/libBulletDynamics.a")
  message(FATAL_ERROR "BOTMARCH_WEB_DEPS (${BOTMARCH_WEB_DEPS}) holds no SDL2 and Bullet built for the browser: "
                      "build with scripts/web.sh")
endif()
set(bm_web_headers "${BOTMARCH_WEB_DEPS}/include")

# libc++ 13 has coroutines only as <experimental/coroutine>: web/include bridges <coroutine>.
# Long chains of awaits need real tail calls; exceptions must be asked for.
set(bm_web_flags -mtail-call -fexceptions)
# -O2 rather than CMake's -O3 for Release: as fast here and smaller. The code must be compiled
# optimised (-O1 to -O3: at -O0 and -Os the chains of awaits lose their tail calls and overflow
# the stack); the page's game is then shrunk further at link time (-Oz, binaryen), which keeps them.
string(REPLACE "-O3" "-O2" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")
string(REPLACE "-O3" "-O2" CMAKE_C_FLAGS_RELEASE "${CMAKE_C_FLAGS_RELEASE}")
add_compile_options(${bm_web_flags} -Wno-deprecated-experimental-coroutine)
add_link_options(${bm_web_flags} -sALLOW_MEMORY_GROWTH=1)
include_directories(SYSTEM ${PROJECT_SOURCE_DIR}/web/include)

function(bm_web_interface name)
  cmake_parse_arguments(arg "" "" "INCLUDES;LIBS;OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  if(arg_INCLUDES)
    target_include_directories(${name} SYSTEM INTERFACE ${arg_INCLUDES})
  endif()
  if(arg_LIBS)
    target_link_libraries(${name} INTERFACE ${arg_LIBS})
  endif()
  if(arg_OPTIONS)
    target_link_options(${name} INTERFACE ${arg_OPTIONS})
  endif()
endfunction()

bm_web_interface(nlohmann_json::nlohmann_json INCLUDES ${bm_web_headers})
bm_web_interface(glm::glm INCLUDES ${bm_web_headers})
bm_web_interface(CLI11::CLI11 INCLUDES ${bm_web_headers})
bm_web_interface(PkgConfig::STB INCLUDES ${bm_web_headers}/stb)
set(bm_bullet_libs BulletDynamics BulletCollision LinearMath)
list(TRANSFORM bm_bullet_libs PREPEND "${BOTMARCH_WEB_DEPS}/lib/lib")
list(TRANSFORM bm_bullet_libs APPEND ".a")
bm_web_interface(PkgConfig::BULLET INCLUDES ${BOTMARCH_WEB_DEPS}/include/bullet LIBS ${bm_bullet_libs})
# SDL2's sound calls two functions of emscripten's JavaScript library that nothing else asks
# for, so the link must include them (named in a file: a "$" on the command line does not
# survive the build tool's quoting).
file(WRITE ${CMAKE_BINARY_DIR}/sdl2_js_library.txt "$autoResumeAudioContext\n$dynCall\n")
bm_web_interface(PkgConfig::SDL2 INCLUDES ${BOTMARCH_WEB_DEPS}/include/SDL2 LIBS ${BOTMARCH_WEB_DEPS}/lib/libSDL2.a
  OPTIONS -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/sdl2_js_library.txt)
# GL is the browser's WebGL2, as OpenGL ES 3.0.
bm_web_interface(PkgConfig::EPOXY OPTIONS -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sFULL_ES3=1)

# The two executables of the browser build, from the same app/main.cpp as on the desktop:
# - botmarch (.js, .wasm, .data): the game on the page's canvas. Its file system is laid out as
#   an installed prefix (/share/botmarch/content, /share/botmarch/fonts) and the page starts it
#   with Module.callMain after the tap to start (web/page.js).
# - botmarch-headless (.js, .wasm): the headless runner under node, on the real file system,
#   for the check that it plays every level as the native build does (tests/web/).
function(bm_web_executables)
  find_file(BOTMARCH_FONT_FILE DejaVuSans-Bold.ttf PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH
            NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  file(GLOB_RECURSE content_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/content/*)

  add_executable(botmarch app/main.cpp)
  bm_target_defaults(botmarch)
  target_link_libraries(botmarch PRIVATE bm_windowed)
  target_link_options(botmarch PRIVATE -Oz -sENVIRONMENT=web -sINVOKE_RUN=0 -sEXIT_RUNTIME=0
    -sEXPORTED_RUNTIME_METHODS=callMain,FS
    "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/content@/share/botmarch/content"
    "SHELL:--preload-file ${BOTMARCH_FONT_FILE}@/share/botmarch/fonts/DejaVuSans-Bold.ttf")
  set_target_properties(botmarch PROPERTIES LINK_DEPENDS "${content_files}")

  add_executable(botmarch-headless app/main.cpp)
  bm_target_defaults(botmarch-headless)
  target_link_libraries(botmarch-headless PRIVATE bm_app)
  target_compile_definitions(botmarch-headless PRIVATE BOTMARCH_HEADLESS_ONLY=1)
  target_link_options(botmarch-headless PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1)
endfunction()

# build-web/site: the page (web/) and the game it loads, as served.
function(bm_web_site)
  file(GLOB page_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/*.html ${PROJECT_SOURCE_DIR}/web/*.js
       ${PROJECT_SOURCE_DIR}/web/*.css)
  set(site ${CMAKE_BINARY_DIR}/site)
  set(game_files ${CMAKE_BINARY_DIR}/botmarch.js ${CMAKE_BINARY_DIR}/botmarch.wasm ${CMAKE_BINARY_DIR}/botmarch.data)
  add_custom_command(OUTPUT ${site}/.stamp
    COMMAND ${CMAKE_COMMAND} -E make_directory ${site}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${page_files} ${game_files} ${site}
    COMMAND ${CMAKE_COMMAND} -E touch ${site}/.stamp
    DEPENDS botmarch ${page_files} VERBATIM)
  add_custom_target(site ALL DEPENDS ${site}/.stamp)
endfunction()
