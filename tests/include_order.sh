#!/bin/sh
# Every source file's includes in the order .clang-format gives them: within
# each block the main header, then Winsock and windows.h, the C and system
# headers, the libraries' (GoogleTest, Qt), the standard library's and ours,
# each sorted. Only the #include lines are compared; the rest of a file is not
# held to clang-format.
# Usage: include_order.sh CLANG_FORMAT SOURCE_DIR
clang_format=$1 source=$2
cd "$source" || exit 1
status=0
for file in $(find src tests bench -name '*.cpp' -o -name '*.h' | sort); do
    ordered=$("$clang_format" --style=file "$file" | grep '^#include')
    if [ "$(grep '^#include' "$file")" != "$ordered" ]; then
        echo "$file: includes out of order; in the order of .clang-format:"
        echo "$ordered" | sed 's/^/    /'
        status=1
    fi
done
[ $status -eq 0 ] && echo "every file's includes are in the order of .clang-format"
exit $status
