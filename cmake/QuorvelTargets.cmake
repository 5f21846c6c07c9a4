# Shared settings for every target of the project, and the include roots.
add_library(quorvel_warnings INTERFACE)
target_compile_options(quorvel_warnings INTERFACE -Wall -Wextra -Wpedantic)

# Include roots. No target has the repository as its include root, where every header of the
# tree (tests/ and the private ones included) would be in reach. Each target sees roots made in
# the build tree at configure time, holding links to exactly the headers it may include under
# their paths in the source tree: include lines stay as they are, no header has to move to a
# folder of its own, and a header that is not listed fails to compile in this build rather than
# in a user's. The private headers of the host and of design/ are used only beside them and are
# included relative to the file instead. The roots are made again at every configuration, so
# that a header taken off a list is gone from its root.
set(QUORVEL_ROOTS ${PROJECT_BINARY_DIR}/include-roots)
file(REMOVE_RECURSE ${QUORVEL_ROOTS})

# quorvel_link_into_root(<root> <path>...): links each file or folder <path> (relative to the
# source tree) into the include root <root> under the same path.
function(quorvel_link_into_root root)
  foreach(path IN LISTS ARGN)
    get_filename_component(folder ${QUORVEL_ROOTS}/${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${QUORVEL_ROOTS}/${root}/${path} SYMBOLIC)
  endforeach()
endfunction()

# quorvel_public_headers(<header>...): headers of the current folder that the library's users
# include. Those of host/ are linked into the public root (included as "host/..."); every one is
# installed (cmake/QuorvelInstall.cmake). A header missing here is private to the target that
# builds it.
set(QUORVEL_PUBLIC_ROOT ${QUORVEL_ROOTS}/public)
file(MAKE_DIRECTORY ${QUORVEL_PUBLIC_ROOT})
function(quorvel_public_headers)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(header IN LISTS ARGN)
    set_property(GLOBAL APPEND PROPERTY QUORVEL_PUBLIC_HEADERS ${folder}/${header})
    if(folder MATCHES "^host(/|$)")
      quorvel_link_into_root(public ${folder}/${header})
    endif()
  endforeach()
endfunction()

# quorvel_internal_root(<target> <path>...): an interface target whose include root holds only
# the given headers or folders of the source tree, for the targets that build them and the
# white-box tests and tools that name the target.
function(quorvel_internal_root target)
  quorvel_link_into_root(${target} ${ARGN})
  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${QUORVEL_ROOTS}/${target}>)
endfunction()
