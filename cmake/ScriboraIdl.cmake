# COM interface definitions compiled with widl (mingw-w64-tools), against the IDL files of Wine's
# headers (libwine-dev) and the stdole2 type library of the Wine installation.
#
#   scribora_idl(<target> IDL <file.idl> [TYPELIB] [PROXY])
#       Runs widl into <binary dir>/<target>_idl/ and puts that folder on the target's include
#       path: always the header <stem>.h and the interface ids <stem>_i.c (compiled in);
#       TYPELIB: the type library <stem>.tlb, for an .rc of the target to include as
#       `1 TYPELIB "<stem>.tlb"` (the .rc files of the target are made to depend on it);
#       PROXY: the proxy/stub code <stem>_p.c and dlldata.c (interpreted stubs), compiled in with
#       the entry points named PrxDllMain, PrxDllGetClassObject, PrxDllCanUnloadNow,
#       PrxDllRegisterServer and PrxDllUnregisterServer for the module to merge into its own; the
#       class of the proxy/stub factory is the first interface's id, as MIDL's merged proxies have.
#   The type library is built for the target's pointer size (SYS_WIN64 on x86_64).

find_program(SCRIBORA_WIDL NAMES ${SCRIBORA_MINGW_TRIPLE}-widl widl)
find_path(SCRIBORA_WIDL_INCLUDE oaidl.idl PATHS /usr/include/wine/wine/windows /usr/include/wine/windows
  NO_CMAKE_FIND_ROOT_PATH)
find_file(SCRIBORA_STDOLE2_TLB stdole2.tlb
  PATHS /usr/lib/x86_64-linux-gnu/wine/x86_64-windows /usr/lib/wine/x86_64-windows
        /usr/lib/i386-linux-gnu/wine/i386-windows /usr/lib/wine/i386-windows
  NO_CMAKE_FIND_ROOT_PATH)

function(scribora_idl target)
  cmake_parse_arguments(A "TYPELIB;PROXY" "IDL" "" ${ARGN})
  if(NOT SCRIBORA_WINDOWS OR NOT TARGET ${target})
    return()
  endif()
  foreach(need SCRIBORA_WIDL SCRIBORA_WIDL_INCLUDE SCRIBORA_STDOLE2_TLB)
    if(NOT ${need})
      message(FATAL_ERROR "scribora_idl(${target}): ${need} not found (scripts/setup installs it)")
    endif()
  endforeach()
  get_filename_component(idl ${A_IDL} ABSOLUTE)
  get_filename_component(stem ${idl} NAME_WE)
  get_filename_component(stdole_dir ${SCRIBORA_STDOLE2_TLB} DIRECTORY)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_idl)
  file(MAKE_DIRECTORY ${out})
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(arch --win64)
  else()
    set(arch --win32)
  endif()
  set(widl ${SCRIBORA_WIDL} ${arch} -I${SCRIBORA_WIDL_INCLUDE} -L${stdole_dir})
  add_custom_command(
    OUTPUT ${out}/${stem}.h ${out}/${stem}_i.c
    COMMAND ${widl} -h -o ${out}/${stem}.h ${idl}
    COMMAND ${widl} -u -o ${out}/${stem}_i.c ${idl}
    DEPENDS ${idl}
    COMMENT "widl: header and interface ids of ${stem}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out}/${stem}.h ${out}/${stem}_i.c)
  target_include_directories(${target} PRIVATE ${out})
  if(A_TYPELIB)
    add_custom_command(
      OUTPUT ${out}/${stem}.tlb
      COMMAND ${widl} -t -o ${out}/${stem}.tlb ${idl}
      DEPENDS ${idl}
      COMMENT "widl: type library of ${stem}"
      VERBATIM)
    add_custom_target(${target}_typelib DEPENDS ${out}/${stem}.tlb)
    add_dependencies(${target} ${target}_typelib)
    get_target_property(sources ${target} SOURCES)
    foreach(source ${sources})
      if(source MATCHES "\\.rc$")
        set_property(SOURCE ${source} APPEND PROPERTY OBJECT_DEPENDS ${out}/${stem}.tlb)
      endif()
    endforeach()
  endif()
  if(A_PROXY)
    add_custom_command(
      OUTPUT ${out}/${stem}_p.c ${out}/dlldata.c
      COMMAND ${widl} -Oif -p -o ${out}/${stem}_p.c ${idl}
      COMMAND ${widl} --dlldata-only -o ${out}/dlldata.c ${stem}
      DEPENDS ${idl}
      COMMENT "widl: proxy/stub code of ${stem}"
      VERBATIM)
    target_sources(${target} PRIVATE ${out}/${stem}_p.c ${out}/dlldata.c)
    set_source_files_properties(${out}/${stem}_p.c ${out}/dlldata.c PROPERTIES
      COMPILE_DEFINITIONS "REGISTER_PROXY_DLL;PROXY_DELEGATION;ENTRY_PREFIX=Prx"
      COMPILE_OPTIONS "-w;-include;${SCRIBORA_SOURCE_DIR}/cmake/widl_proxy_prelude.h")
    target_link_libraries(${target} PRIVATE rpcrt4)
  endif()
endfunction()
