# The header libraries of a cross build. Debian installs stb, tinygltf,
# nlohmann's JSON and tinyobjloader for the build machine (/usr/include),
# not under the MinGW root that a Windows build searches; being headers
# alone, they are the same for any target. Each is linked into an include
# folder of the build tree, and that folder alone is given to the compiler:
# /usr/include itself, with the build machine's C library headers, never
# comes into the Windows build. The variables set here are the ones the
# find_path calls of CMakeLists.txt fill, which then search no further.
set(md2script_host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${md2script_host_headers})
set(md2script_host_include_dirs /usr/local/include /usr/include)

# Links ENTRY (a header, or a folder of headers) of the build machine into
# the folder above, found by the header FIND (ENTRY itself, or a header in
# it); true in OUT when it is there.
function(md2script_link_host_header entry find out)
  string(MAKE_C_IDENTIFIER "MD2SCRIPT_HOST_${entry}" found)
  find_path(${found} ${find} PATHS ${md2script_host_include_dirs} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  mark_as_advanced(${found})
  if(${found})
    if(NOT EXISTS ${md2script_host_headers}/${entry})
      file(CREATE_LINK ${${found}}/${entry} ${md2script_host_headers}/${entry} SYMBOLIC)
    endif()
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()

md2script_link_host_header(stb stb/stb_image.h md2script_host_stb)
md2script_link_host_header(tiny_gltf.h tiny_gltf.h md2script_host_tinygltf)
md2script_link_host_header(nlohmann nlohmann/json.hpp md2script_host_json)
md2script_link_host_header(tiny_obj_loader.h tiny_obj_loader.h md2script_host_tinyobj)
if(md2script_host_stb)
  set(MD2SCRIPT_STB_INCLUDE_DIR ${md2script_host_headers}/stb)
  set(MD2SCRIPT_STB_INCLUDE ${md2script_host_headers})
endif()
if(md2script_host_tinygltf)
  set(MD2SCRIPT_TINYGLTF_INCLUDE ${md2script_host_headers})
endif()
if(md2script_host_json)
  set(MD2SCRIPT_JSON_INCLUDE ${md2script_host_headers})
endif()
if(md2script_host_tinyobj)
  set(MD2SCRIPT_TINYOBJ_INCLUDE ${md2script_host_headers})
endif()
