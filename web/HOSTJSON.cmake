# nlohmann-json for the WebAssembly build. The library is header-only and
# the same for every target, but Emscripten's toolchain looks for packages
# in its own sysroot only. This package configuration offers the host's
# headers through a folder that holds them alone -- never the host's whole
# /usr/include, whose C library headers would hide Emscripten's.
find_path(KESTRIN_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(KESTRIN_HOSTJSON ${CMAKE_BINARY_DIR}/hostjson)
file(MAKE_DIRECTORY ${KESTRIN_HOSTJSON}/include)
file(CREATE_LINK ${KESTRIN_NLOHMANN_INCLUDE}/nlohmann ${KESTRIN_HOSTJSON}/include/nlohmann SYMBOLIC)
file(STRINGS ${KESTRIN_NLOHMANN_INCLUDE}/nlohmann/detail/abi_macros.hpp KESTRIN_NLOHMANN_MAJOR
     REGEX "#define NLOHMANN_JSON_VERSION_MAJOR")
string(REGEX MATCH "[0-9]+" KESTRIN_NLOHMANN_MAJOR "${KESTRIN_NLOHMANN_MAJOR}")
file(WRITE ${KESTRIN_HOSTJSON}/nlohmann_jsonConfig.cmake
"if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${KESTRIN_HOSTJSON}/include)
endif()
")
file(WRITE ${KESTRIN_HOSTJSON}/nlohmann_jsonConfigVersion.cmake
"set(PACKAGE_VERSION ${KESTRIN_NLOHMANN_MAJOR})
if(PACKAGE_FIND_VERSION_MAJOR EQUAL ${KESTRIN_NLOHMANN_MAJOR})
  set(PACKAGE_VERSION_COMPATIBLE TRUE)
endif()
")
set(nlohmann_json_DIR ${KESTRIN_HOSTJSON} CACHE PATH "nlohmann-json for the WebAssembly build" FORCE)
