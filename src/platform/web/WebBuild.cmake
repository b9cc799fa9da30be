# The browser build: libraries from the cache scripts/web fills (Debian's sources compiled by the same
# toolchain), the packaged assets of a native build, and one page (index.html, .js, .wasm.gz, assets.pack) out.
set(MP_WEB_PREFIX "" CACHE PATH "Libraries built for the browser (scripts/web fills it)")
set(MP_WEB_ASSETS "" CACHE PATH "The packaged asset tree of a native build")
set(MP_WEB_FONTS /usr/share/fonts/truetype/dejavu CACHE PATH "Where DejaVu Sans is (fonts-dejavu-core)")
foreach(file lib/libSDL2.a lib/libSDL2_ttf.a lib/libSDL2_image.a lib/libSDL2_mixer.a lib/libfreetype.a
             lib/libBulletDynamics.a lib/libsqlite3.a lib/libcrypto.a include/glm include/nlohmann include/tweeny)
  if(NOT EXISTS ${MP_WEB_PREFIX}/${file})
    message(FATAL_ERROR "web build: ${MP_WEB_PREFIX}/${file} is missing; scripts/web builds the libraries")
  endif()
endforeach()
if(NOT EXISTS ${MP_WEB_ASSETS}/Scenes/main.json)
  message(FATAL_ERROR "web build: no packaged assets in '${MP_WEB_ASSETS}' (build the native game first)")
endif()

# Exceptions are part of the game's error handling (a bad scene is reported, not a crash); the browser's
# own exception handling keeps them cheap.
# Coroutines hand over to each other by tail calls.
add_compile_options(-fwasm-exceptions -mtail-call -Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions -mtail-call)
# The toolchain's C++ library gaps, bridged by headers searched before its own.
include_directories(BEFORE SYSTEM ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/web/compat)

set(web_include ${MP_WEB_PREFIX}/include)
set(web_lib ${MP_WEB_PREFIX}/lib)
function(mp_web_target name)
  add_library(${name} INTERFACE IMPORTED)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${web_include} INTERFACE_LINK_LIBRARIES "${ARGN}")
endfunction()
mp_web_target(nlohmann_json::nlohmann_json)
mp_web_target(glm::glm)
mp_web_target(SQLite::SQLite3 ${web_lib}/libsqlite3.a)
mp_web_target(OpenSSL::Crypto ${web_lib}/libcrypto.a)
add_library(Threads::Threads INTERFACE IMPORTED)  # no threads in the page
set(BULLET_INCLUDE_DIRS ${web_include}/bullet)
set(BULLET_LIBRARIES ${web_lib}/libBulletDynamics.a ${web_lib}/libBulletCollision.a ${web_lib}/libLinearMath.a)
set(TWEENY_INCLUDE_DIR ${web_include})
# Static libraries in link order: each before what it uses.
add_library(mp_web_sdl INTERFACE)
target_include_directories(mp_web_sdl INTERFACE ${web_include} ${web_include}/SDL2)
target_link_libraries(mp_web_sdl INTERFACE ${web_lib}/libSDL2_mixer.a ${web_lib}/libSDL2_ttf.a ${web_lib}/libSDL2_image.a
                      ${web_lib}/libfreetype.a ${web_lib}/libSDL2.a)

add_subdirectory(src)

# The page: the game, the bundle of its files (page.js unpacks it into the page's file system), the shell.
set(page ${CMAKE_BINARY_DIR}/page)
file(MAKE_DIRECTORY ${page})
file(REMOVE ${page}/index.data)  # earlier builds preloaded the files from there
# The sound of the SDL2 build calls these page functions of the toolchain's (a file: the names start with $).
set(page_functions ${CMAKE_BINARY_DIR}/page-functions.json)
file(WRITE ${page_functions} "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
set(shell ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/web/shell.html)
set(pagejs ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/web/page.js)
set_target_properties(munchpunch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${page} OUTPUT_NAME index SUFFIX .html
                      LINK_DEPENDS "${shell};${pagejs}")
# The page's own copy of the assets and faces, made small for the download (pack_assets.py says how).
set(MP_WEB_PYTHON /usr/bin/python3 CACHE FILEPATH "Debian's python3, with python3-pil and python3-fonttools")
set(packer ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/web/pack_assets.py)
set(packed ${CMAKE_BINARY_DIR}/packed)
file(GLOB_RECURSE asset_files CONFIGURE_DEPENDS ${MP_WEB_ASSETS}/*)
add_custom_command(OUTPUT ${page}/assets.pack
  COMMAND ${MP_WEB_PYTHON} ${packer} --assets ${MP_WEB_ASSETS} --fonts ${MP_WEB_FONTS} --out ${packed}
          --bundle ${page}/assets.pack
  DEPENDS ${packer} ${asset_files} VERBATIM)
add_custom_target(mp_web_pack ALL DEPENDS ${page}/assets.pack)
# The code goes gzip-compressed as well (index.wasm.gz; page.js unzips it as it streams in).
add_custom_command(OUTPUT ${page}/index.wasm.gz COMMAND gzip -9 -n -f ${page}/index.wasm DEPENDS munchpunch VERBATIM)
add_custom_target(mp_web_code ALL DEPENDS ${page}/index.wasm.gz)
target_link_options(munchpunch PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=128MB
  -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1 -sMINIFY_HTML=0 -lidbfs.js
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${page_functions}"
  "-sEXPORTED_RUNTIME_METHODS=[\"FS\",\"IDBFS\",\"UTF8ToString\",\"ccall\"]"
  "-sEXPORTED_FUNCTIONS=[\"_main\",\"_malloc\",\"_free\",\"_mp_web_dump\",\"_mp_web_press_point\",\"_mp_web_frame_stats\"]"
  "SHELL:--shell-file ${shell}" "SHELL:--pre-js ${pagejs}")
