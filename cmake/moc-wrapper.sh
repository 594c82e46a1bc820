#!/bin/sh
# Runs Qt's moc without the compiler's own C++ library include folders. This moc cannot parse the
# C++20 standard library headers (concepts); it only needs our headers and Qt's, and skips includes
# it cannot find.
moc="$1"
shift
for arg do
    shift
    case "$arg" in
        -I/usr/include/c++/*|-I/usr/include/x86_64-linux-gnu/c++/*|-I/usr/lib/gcc/*) ;;
        *) set -- "$@" "$arg" ;;
    esac
done
exec "$moc" "$@"
