#!/bin/sh
# The compiler launcher: ccache, with the sloppiness it needs to cache a compile that builds or uses one of the
# precompiled headers (cmake/PrecompiledHeaders.cmake). Only those compiles get it, so that a source that uses
# __DATE__ or __TIME__ (and is compiled without the headers) is still compiled again rather than taken from the
# cache. It is set here, not in the user's ccache configuration, so that a first build with an empty cache has it.
# Usage: ccache-launcher.sh CCACHE COMPILER ARGS...
ccache="$1"
shift
case " $* " in
  *" -include "*/cmake_pch.hxx" "*) CCACHE_SLOPPINESS=pch_defines,time_macros exec "$ccache" "$@" ;;
esac
exec "$ccache" "$@"
