# Each target sees its own folder and the folders of what it links, nothing else of the tree: a target's include
# root is a folder of the build tree holding a link to its own source folder under the folder's path from the
# repository root, so headers keep their full spelling ("basictools/CLog.h") and an include of a folder the
# target does not link is not found.
set(ZORVEK_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/roots)

# zorvek_include_root(<target> <folder> [EXCLUDE <subfolders>...]): the target's include root shows <folder>
# (a path from the repository root), without the named subfolders, which are targets of their own. Libraries
# publish the root to what links them; programs keep it to themselves.
function(zorvek_include_root target folder)
  cmake_parse_arguments(ZR "" "" "EXCLUDE" ${ARGN})
  set(root ${ZORVEK_INCLUDE_ROOTS}/${target})
  set(source ${PROJECT_SOURCE_DIR}/${folder})
  set(link ${root}/${folder})
  if(NOT IS_DIRECTORY ${source})
    message(FATAL_ERROR "zorvek_include_root: ${folder} is not a folder of the tree")
  endif()
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT ZR_EXCLUDE)
    zorvek_link_entry(${source} ${link})
  else()
    # A folder of links, one per entry; CONFIGURE_DEPENDS makes a new entry reach it.
    if(IS_SYMLINK ${link})
      file(REMOVE ${link})
    endif()
    file(MAKE_DIRECTORY ${link})
    file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${source} ${source}/*)
    foreach(entry IN LISTS entries)
      if(NOT entry IN_LIST ZR_EXCLUDE)
        zorvek_link_entry(${source}/${entry} ${link}/${entry})
      endif()
    endforeach()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  elseif(type STREQUAL "EXECUTABLE" OR type STREQUAL "MODULE_LIBRARY")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# A symbolic link at <link> to <source>, made again only when it points elsewhere.
function(zorvek_link_entry source link)
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} current)
    if(current STREQUAL source)
      return()
    endif()
    file(REMOVE ${link})
  elseif(IS_DIRECTORY ${link})
    file(REMOVE_RECURSE ${link})
  endif()
  file(CREATE_LINK ${source} ${link} SYMBOLIC)
endfunction()

# zorvek_see_headers(<target> <libraries>...): the target sees the libraries' own headers without linking them,
# for a program that talks to code it loads through interfaces those headers declare.
function(zorvek_see_headers target)
  foreach(library IN LISTS ARGN)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${library},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
endfunction()
